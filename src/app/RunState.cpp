/*
 * Keeps the latest message alone and appends it to the pending text.
 */
#include "app/RunState.h"

namespace qn {

void addPendingMessage(RunState& state, std::string_view text) {
    state.lastErrorMessage = text;
    state.pendingMessages += state.lastErrorMessage;
    state.pendingMessages += '\r';
}

}  // namespace qn
