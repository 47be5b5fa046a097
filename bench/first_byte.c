/* The anchor of the start-up benchmark: a trivial C program that sends one
 * byte to the caller on descriptor 3 (where the benchmark's launcher puts
 * the line) and then waits until the caller hangs up, so that its resident
 * memory can be read while it runs. */
#include <unistd.h>

int main(void) {
  char c = 'x';
  if (write(3, &c, 1) != 1) return 1;
  while (read(3, &c, 1) > 0) {
  }
  return 0;
}
