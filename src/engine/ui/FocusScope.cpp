/*
 * Registers the component and describes its two button references; the scope itself runs no code
 * per frame.
 */
#include "engine/ui/FocusScope.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(FocusScope)

void FocusScope::describe(TypeBuilder<FocusScope>& t) {
    t.field<&FocusScope::firstSelected>("firstSelected").field<&FocusScope::cancelButton>("cancelButton");
}

} // namespace engine
