// The words Tab completes at the prompt: every command word as HELP shows
// it, with what it takes after it, and the active file's variables.
#pragma once

#include "data/active_file.h"
#include "platform/line_completion.h"

namespace tavrin {

// The command words in full, as HELP lists them.
const std::vector<CompletionCommand>& completion_commands();

// The command words and the variables of the active file as the last command
// that read its header saw them (USE, NAMES or a procedure), each as it is
// typed: without the blanks it is stored with. Text variables, which no
// command can name, are left out.
CompletionWords completion_words(const ActiveFile& active);

}  // namespace tavrin
