#pragma once
namespace tavrin {
int run_program();
}
