/*
 * Keeps the customiser's single state object, read through a const reference and changed through
 * ChangeCustomiser.
 */
#include "app/customiser_state.h"

namespace vorn {

namespace {
LoginCustomiserState state;
}  // namespace

const LoginCustomiserState& Customiser() { return state; }
LoginCustomiserState& ChangeCustomiser() { return state; }

void ResetCustomiser() { state = LoginCustomiserState{}; }

}  // namespace vorn
