#include "src/lib/app.h"

int main() { orvel_app::run(); }
