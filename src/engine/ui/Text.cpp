/*
 * Registers the label as a component, describes its fields to the type system, and has the layout
 * note each label on its node; it supplies no placing, arranging or clipping of its own.
 */
#include "engine/ui/Text.h"

#include "engine/ui/UiLayout.h"

#include "engine/ui/TextTexture.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Text)

void Text::describe(TypeBuilder<Text>& t) {
    t.field<&Text::text>("text")
        .field<&Text::fontSize>("fontSize")
        .within(1, 1024)
        .field<&Text::bestFit>("bestFit")
        .field<&Text::minFontSize>("minFontSize")
        .field<&Text::color>("color")
        .field<&Text::alignment>("alignment")
        .field<&Text::bold>("bold");
}

namespace {

[[maybe_unused]] const bool laidOut = UiLayout::addElement<Text>(
    {.note = [](UiLayout::Node& n, Component& c) { n.text = &static_cast<Text&>(c); }});

} // namespace

} // namespace engine
