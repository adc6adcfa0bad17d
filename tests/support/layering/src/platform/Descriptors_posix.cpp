// The layering check must take these: the system's headers belong to src/platform.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
