#include "src/lib/app.h"

int main() { orvel::program::run(); }
