// TAVRIN: an interactive, command-driven program for specialised
// statistical techniques.
#include "session/session.h"

int main() { return tavrin::run_program(); }
