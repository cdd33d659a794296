#pragma once

#include "engine/core/Ref.h"
#include "engine/physics/Collider2D.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

#include <string>
#include <vector>

/// A test component that writes every engine call it gets into one shared log, as "label:Hook", so
/// tests can check the order of the lifecycle and of contacts.
class Probe final : public engine::Component {
    ENGINE_COMPONENT(Probe)
public:
    /// A record of a reference and a value, for data that nests them.
    struct Link {
        static constexpr const char* recordName = "ProbeLink";
        engine::Ref<engine::GameObject> to;
        int weight = 0;
        template <class B> static void describe(B& t) {
            t.template field<&Link::to>("to").template field<&Link::weight>("weight");
        }
    };

    std::string label;
    int counter = 0;
    engine::Ref<engine::GameObject> partner;
    /// Fields of every kind scene data can give, for the loader's tests.
    std::vector<engine::Ref<engine::GameObject>> partners;
    std::vector<int> numbers;
    engine::Ref<Probe> peer;
    std::vector<engine::Ref<Probe>> peers;
    Link link;
    std::vector<Link> links;
    /// Counts calls of the bound operations.
    int pokes = 0;
    /// Keeps its root across scene loads from OnCreate.
    bool keepOnCreate = false;
    /// Turns its own collider off in the first contact call it gets.
    bool disableColliderOnBegin = false;
    int lastArg = 0;

    static std::vector<std::string>& log();

    void OnCreate() override;
    void OnStart() override { note("Start"); }
    void OnFrame() override { note("Frame"); }
    void OnPhysicsStep() override { note("Step"); }
    void OnContactBegin(engine::Collider2D& other) override;
    void OnContactPersist(engine::Collider2D& other) override {
        note("Persist:" + other.gameObject().name());
    }
    void OnContactEnd(engine::Collider2D& other) override { note("End:" + other.gameObject().name()); }
    void OnDestroy() override { note("Destroy"); }

    void Poke() { ++pokes; }
    void PokeWith(int n) {
        ++pokes;
        lastArg = n;
    }

private:
    void note(const std::string& hook) { log().push_back(label + ":" + hook); }
};
