// The layering check must refuse each of these: the system's headers outside src/platform.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
