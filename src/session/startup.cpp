#include "session/session.h"
namespace tavrin {
int run_program() { return 0; }
}
