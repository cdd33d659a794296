/*
 * Registers Probe, binds its fields and operations by name for scene data, and implements the
 * hooks that do more than log. Hooks write through note, so the entries of all probes share one
 * list in call order.
 */
#include "support/Probe.h"

#include "engine/scene/Engine.h"

ENGINE_REGISTER_COMPONENT(Probe)

void Probe::describe(engine::TypeBuilder<Probe>& t) {
    t.field<&Probe::label>("label")
        .field<&Probe::counter>("counter")
        .field<&Probe::partner>("partner")
        .field<&Probe::partners>("partners")
        .field<&Probe::numbers>("numbers")
        .field<&Probe::peer>("peer")
        .field<&Probe::peers>("peers")
        .field<&Probe::link>("link")
        .field<&Probe::links>("links")
        .field<&Probe::keepOnCreate>("keepOnCreate")
        .field<&Probe::disableColliderOnBegin>("disableColliderOnBegin")
        .op<&Probe::Poke>("Poke")
        .op<&Probe::PokeWith>("PokeWith");
}

std::vector<std::string>& Probe::log() {
    // Lives as long as the program, so entries stay until a test clears them.
    static std::vector<std::string> entries;
    return entries;
}

void Probe::OnCreate() {
    note("Create");
    if (keepOnCreate) engine().keepAcrossLoads(&gameObject());
}

void Probe::OnContactBegin(engine::Collider2D& other) {
    note("Begin:" + other.gameObject().name());
    // Logged first, so Begin precedes anything that disabling the collider sets off.
    if (disableColliderOnBegin)
        if (auto* own = gameObject().getComponent<engine::Collider2D>()) own->setEnabled(false);
}
