#include "QuilletTest.h"
int main() { return 0; }
