#include "lib/gtk/host_app.hpp"

// Command-line arguments are not used.
int main() { return tamorlink::run(); }
