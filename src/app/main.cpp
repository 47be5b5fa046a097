// valdorin: the login customiser door.
#include "app/customiser.h"

int main() { return 0; }
