#include "support/Probe.h"

ENGINE_REGISTER_COMPONENT(Probe)

void Probe::describe(engine::TypeBuilder<Probe>& t) {
    t.field<&Probe::label>("label")
        .field<&Probe::counter>("counter")
        .field<&Probe::partner>("partner")
        .op<&Probe::Poke>("Poke")
        .op<&Probe::PokeWith>("PokeWith");
}

std::vector<std::string>& Probe::log() {
    static std::vector<std::string> entries;
    return entries;
}
