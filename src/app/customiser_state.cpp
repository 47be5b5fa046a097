#include "app/customiser_state.h"

namespace vorn {

namespace {
LoginCustomiserState state;
}  // namespace

LoginCustomiserState& Customiser() { return state; }

void ResetCustomiser() { state = LoginCustomiserState{}; }

}  // namespace vorn
