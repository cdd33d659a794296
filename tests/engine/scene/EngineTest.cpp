/*
 * Runs a real engine on fixture scenes and checks the order and number of calls that components
 * get, along with lifetime, timing and scene loading. Probe components write "label:Event" entries
 * into one log shared by the whole process; tests advance the engine with runFrames and then read
 * that log. What is asked of the engine between frames often takes effect only in the next one, so
 * many tests check both before and after a frame. The last two tests cover transform arithmetic
 * and random draws without loading a scene.
 */
#include "engine/scene/Engine.h"
#include "engine/scene/Assets.h"
#include "support/Probe.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>

using engine::GameObject;
using testsupport::fixtures;
using testsupport::makeEngine;
using testsupport::runFrames;

namespace {

// Gives the events of one label in logged order, with the label cut off: "B:Create" becomes
// "Create". The colon in the match keeps "A" from also taking the entries of "A1".
std::vector<std::string> entriesOf(const std::string& label) {
    std::vector<std::string> out;
    for (const auto& e : Probe::log())
        if (e.rfind(label + ":", 0) == 0) out.push_back(e.substr(label.size() + 1));
    return out;
}

// An entry that was not logged gives the log's size, so it compares as later than every logged
// one.
std::size_t indexOf(const std::string& entry) {
    auto& log = Probe::log();
    return static_cast<std::size_t>(std::find(log.begin(), log.end(), entry) - log.begin());
}

class EngineTest : public testing::Test {
protected:
    void SetUp() override {
        // Cleared before the load, so entries of an earlier test go while those made during
        // loading stay.
        Probe::log().clear();
        engine_ = makeEngine({fixtures() / "engine"});
        engine_->loadSceneNow("Lifecycle");
    }
    engine::Engine& e() { return *engine_; }
    std::unique_ptr<engine::Engine> engine_;
};

} // namespace

// Finds the last Create and the first Start in the whole log; if the first lies before the second,
// no object started while another was still being created.
TEST_F(EngineTest, CreationRunsForTheWholeSceneBeforeAnyFirstFrameCall) {
    runFrames(e(), 1);
    std::size_t lastCreate = 0, firstStart = Probe::log().size();
    for (std::size_t i = 0; i < Probe::log().size(); ++i) {
        const auto& entry = Probe::log()[i];
        if (entry.ends_with(":Create")) lastCreate = std::max(lastCreate, i);
        if (entry.ends_with(":Start")) firstStart = std::min(firstStart, i);
    }
    EXPECT_LT(lastCreate, firstStart);
    // Hierarchy order: a parent before its child, scene order between roots.
    EXPECT_LT(indexOf("A:Create"), indexOf("A1:Create"));
    // A1 before B shows that a root's children are finished before the next root begins.
    EXPECT_LT(indexOf("A1:Create"), indexOf("B:Create"));
    EXPECT_LT(indexOf("A:Frame"), indexOf("B:Frame"));
}

TEST_F(EngineTest, EachHookRunsInItsOrderAndStartOnlyOnce) {
    runFrames(e(), 3);
    auto b = entriesOf("B");
    ASSERT_GE(b.size(), 4u);
    EXPECT_EQ(b[0], "Create");
    // Start directly behind Create also means that no physics step reached B before it had
    // started.
    EXPECT_EQ(b[1], "Start");
    EXPECT_EQ(std::count(b.begin(), b.end(), "Start"), 1);
    EXPECT_EQ(std::count(b.begin(), b.end(), "Frame"), 3);
    // 3 frames of 1/60 s hold two full 0.02 s physics steps.
    EXPECT_EQ(std::count(b.begin(), b.end(), "Step"), 2);
}

TEST_F(EngineTest, InactiveObjectsGetNoCallsUntilActivatedAndAreNotFoundByTag) {
    runFrames(e(), 2);
    EXPECT_TRUE(entriesOf("Hidden").empty());
    GameObject* shared = e().findWithTag("Shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->name(), "B") << "the inactive object comes first but must be skipped";

    GameObject* hidden = e().findByPath("/Hidden");
    ASSERT_NE(hidden, nullptr);
    // Create comes at once, inside setActive, while Start waits for the next frame.
    hidden->setActive(true);
    EXPECT_EQ(entriesOf("Hidden"), std::vector<std::string>{"Create"});
    // Hidden comes before B in the scene, so once active it is the first match for the tag they
    // share.
    EXPECT_EQ(e().findWithTag("Shared")->name(), "Hidden");
    runFrames(e(), 1);
    EXPECT_EQ(entriesOf("Hidden")[1], "Start");
}

// A walk reads the children's hook bits eight at a time: the ones with something to call are found
// wherever they sit among many that have nothing, and in their order.
TEST_F(EngineTest, AWalkFindsTheFewChildrenWithCallsAmongManyWithout) {
    runFrames(e(), 1);
    GameObject* crowd = e().createObject("Crowd");
    for (int i = 0; i < 21; ++i)
        e().createObject("Child" + std::to_string(i), crowd);
    // Picked around the groups of eight: 3 lies inside the first, 7 ends it, 8 begins the second,
    // 16 begins the third, and 20 is the last child, in a group that is only partly filled.
    for (int i : {3, 7, 8, 16, 20})
        crowd->child(static_cast<std::size_t>(i))->addComponent<Probe>()->label = "C" + std::to_string(i);
    EXPECT_EQ(crowd->nextChildWith(0, engine::kHookFrame), 3u);
    // Starts in the middle of the second group: child 8 lies behind the start and must not be
    // reported, and the rest of that group is empty.
    EXPECT_EQ(crowd->nextChildWith(9, engine::kHookFrame), 16u);
    // The number of children as the result means that none was found.
    EXPECT_EQ(crowd->nextChildWith(21, engine::kHookFrame), 21u);
    // This frame takes care of the new probes' Start; the log is then cleared so that only one
    // plain frame is examined.
    runFrames(e(), 1);
    Probe::log().clear();
    runFrames(e(), 1);
    // Only labels of C and a digit are kept, which leaves out the scene's own probe labelled
    // "Copy".
    std::vector<std::string> framed;
    for (const auto& entry : Probe::log())
        if (entry.size() > 6 && entry.compare(entry.size() - 6, 6, ":Frame") == 0 && entry[0] == 'C' &&
            std::isdigit(static_cast<unsigned char>(entry[1])))
            framed.push_back(entry.substr(0, entry.size() - 6));
    EXPECT_EQ(framed, (std::vector<std::string>{"C3", "C7", "C8", "C16", "C20"}));
}

// A component made but held back from its first frame (disabled, or its object hidden) starts as soon
// as it may, however that comes about: the waiting list is looked at again after each of these.
TEST_F(EngineTest, AComponentHeldBackFromItsStartStartsWhenEnabledShownOrMovedUnderAShownParent) {
    runFrames(e(), 1);
    GameObject* shown = e().createObject("Shown");
    GameObject* hidden = e().createObject("HiddenParent");
    // One way to keep a probe from starting, with the step that undoes it. Both get the object and
    // its probe.
    struct Case {
        const char* label;
        std::function<void(GameObject&, Probe&)> holdBack, release;
    };
    const Case cases[] = {
        {"Disabled", [](GameObject&, Probe& p) { p.setEnabled(false); },
         [](GameObject&, Probe& p) { p.setEnabled(true); }},
        {"Deactivated", [](GameObject& o, Probe&) { o.setActive(false); },
         [](GameObject& o, Probe&) { o.setActive(true); }},
        {"Reparented", [&](GameObject& o, Probe&) { o.setParent(hidden); },
         [&](GameObject& o, Probe&) { o.setParent(shown); }},
    };
    // Hidden before the loop runs, so the third case moves its object under a parent that is
    // already inactive.
    hidden->setActive(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Probe::log().clear();
        GameObject* o = e().createObject(c.label);
        auto* probe = o->addComponent<Probe>();
        // Set only after addComponent has logged Create under the probe's earlier label. That is
        // why nothing may appear under this label while held back, and why its first entry is
        // Start.
        probe->label = c.label;
        c.holdBack(*o, *probe);
        runFrames(e(), 3);
        EXPECT_TRUE(entriesOf(c.label).empty()) << "held back";
        c.release(*o, *probe);
        runFrames(e(), 1);
        auto calls = entriesOf(c.label);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0], "Start");
    }
}

// A destroyed object stays findable until the frame ends, yet gets no Frame call in that frame:
// its only new entry is Destroy.
TEST_F(EngineTest, DestructionTakesEffectAtTheEndOfTheFrame) {
    runFrames(e(), 1);
    GameObject* b = e().findWithTag("Shared");
    e().destroy(b);
    // Until the frame ends the object is still there to be found.
    EXPECT_EQ(e().findWithTag("Shared"), b);
    // A Ref turns false once its object is gone, where the plain pointer b would be left dangling.
    engine::Ref<GameObject> ref(b);
    Probe::log().clear();
    runFrames(e(), 1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(e().findWithTag("Shared"), nullptr);
    EXPECT_EQ(entriesOf("B"), std::vector<std::string>{"Destroy"}) << "a destroyed object gets no more calls";
}

TEST_F(EngineTest, DelayedDestructionCountsGameTime) {
    GameObject* a = e().findWithTag("First");
    engine::Ref<GameObject> ref(a);
    e().destroy(a, 0.5f);
    // 29 frames are 0.483 s, just short of the 0.5 s delay.
    runFrames(e(), 29);
    EXPECT_TRUE(ref);
    e().time().setTimeScale(0.0f);
    runFrames(e(), 60);
    EXPECT_TRUE(ref) << "a stopped clock holds the delay";
    e().time().setTimeScale(1.0f);
    // Two frames bring the game time to 31/60 = 0.517 s. The spare one keeps rounding in the
    // summed steps from deciding the result.
    runFrames(e(), 2);
    EXPECT_FALSE(ref);
}

// Asks twice for each of two objects, once with two delays and once with a delay followed by an
// immediate request. The request left over must find nothing to do when its time comes.
TEST_F(EngineTest, DelayedDestructionOfAnObjectGoneOrGoingAlreadyIsLetBe) {
    engine::Ref<GameObject> a(e().findWithTag("First")), b(e().findWithTag("Shared"));
    e().destroy(a.get(), 0.5f);
    e().destroy(a.get(), 0.2f);
    e().destroy(b.get(), 0.1f);
    e().destroy(b.get());
    runFrames(e(), 1);
    EXPECT_FALSE(b);
    // Eleven frames so far are 0.183 s, before the 0.2 s request; two more make 0.217 s, past it.
    runFrames(e(), 10);
    EXPECT_TRUE(a);
    runFrames(e(), 2);
    EXPECT_FALSE(a) << "the earlier of two delays wins";
    // Runs on to 43 frames, 0.717 s, so the left-over requests for 0.1 s and 0.5 s have both come
    // due. A second Destroy entry would show that one of them acted.
    runFrames(e(), 30);
    for (const char* label : {"A", "B"}) {
        auto entries = entriesOf(label);
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "Destroy"), 1) << label;
    }
}

TEST_F(EngineTest, TemplateValuesWrittenBeforeCopyingCarryIntoCopies) {
    GameObject* tmpl = e().assets().loadTemplate("things/Crate");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(e().assets().loadTemplate("things/Crate"), tmpl) << "one shared template per path";
    // Written to the shared template itself, so copies made from now on start with these values.
    tmpl->getComponent<Probe>()->counter = 42;
    tmpl->setPosition({5, 6, 0});
    // Without a position argument the copy takes the template's own position.
    GameObject* copy = e().instantiate(*tmpl);
    auto* probe = copy->getComponent<Probe>();
    EXPECT_EQ(probe->counter, 42);
    EXPECT_EQ(copy->position(), (engine::Vec3{5, 6, 0}));
    // A reference inside the template points into the copy, not back at the template.
    ASSERT_TRUE(probe->partner);
    EXPECT_EQ(probe->partner->parent(), copy);
    // Templates are not part of the scene.
    EXPECT_EQ(e().findAllWithTag("Crate").size(), 2u); // the scene's instance and this copy
}

TEST_F(EngineTest, SceneInstanceOverridesTemplateFieldsAndKeepsTheRest) {
    GameObject* copy = e().findByPath("/Copy");
    ASSERT_NE(copy, nullptr);
    auto* probe = copy->getComponent<Probe>();
    EXPECT_EQ(probe->label, "Copy");
    EXPECT_EQ(probe->counter, 7);
    EXPECT_EQ(copy->localScale().x, 2.0f);
    EXPECT_EQ(copy->position(), (engine::Vec3{3, 4, 0}));
    // A reference from one scene object to another leads to the very object in this scene, not to
    // a copy of it.
    EXPECT_EQ(e().findByPath("/B")->getComponent<Probe>()->partner.get(), e().findByPath("/A/A1"));
}

TEST_F(EngineTest, TimeScaleZeroStopsPhysicsAndDelayedCallsAndRepeatedCallsRepeat) {
    auto* probe = e().findByPath("/A")->getComponent<Probe>();
    // Both calls are asked for before the clock stops, so their delays have to be held through the
    // 60 stopped frames and then run in full.
    e().scheduler().invoke(*probe, "Poke", 0.1f);
    e().scheduler().invokeRepeating(*probe, "PokeWith", 0.2f, 0.2f);
    e().time().setTimeScale(0.0f);
    Probe::log().clear();
    runFrames(e(), 60);
    EXPECT_EQ(probe->pokes, 0);
    EXPECT_EQ(std::count(Probe::log().begin(), Probe::log().end(), "A:Step"), 0);
    EXPECT_EQ(std::count(Probe::log().begin(), Probe::log().end(), "A:Frame"), 60) << "frames go on";
    e().time().setTimeScale(1.0f);
    // 61 frames are 1.017 s: enough for the repeat at 1.0 s whatever the rounding, and well short
    // of the one at 1.2 s.
    runFrames(e(), 61); // just over one second
    // One single call plus repeats at 0.2, 0.4, 0.6, 0.8, 1.0.
    EXPECT_EQ(probe->pokes, 6);
    // Given only the component, this cancels its repeating call as well. The next 30 frames reach
    // 1.517 s and would otherwise add the pokes of 1.2 and 1.4 s.
    e().scheduler().cancelInvoke(*probe);
    runFrames(e(), 30);
    EXPECT_EQ(probe->pokes, 6);
}

// The menu asks for an ad every 90 seconds; after a day of play the call still falls on its frame.
TEST_F(EngineTest, ACallRepeatedEveryNinetySecondsStillFallsOnItsFrameAfterADay) {
    auto* probe = e().findByPath("/A")->getComponent<Probe>();
    e().scheduler().invokeRepeating(*probe, "Poke", 90.0f, 90.0f);
    // The day in frames: 86,400 s at 60 a second is 5,184,000, and 960 calls 90 s apart end
    // exactly there.
    const long day = 24L * 3600 * 60;
    long frame = 0;
    // The limit of 600 frames, ten seconds, past the day ends the loop if calls come late or stop
    // coming.
    while (probe->pokes < 960 && frame < day + 600) {
        // Drives the scheduler alone, as whole engine frames would be far too much work five
        // million times over.
        e().scheduler().update(1.0f / 60.0f);
        ++frame;
    }
    EXPECT_EQ(probe->pokes, 960);
    // A clock summed in float would miss this. Near 86,400 s floats lie 0.0078 s apart, so each
    // step of 1/60 s would be added as 0.0156 s and the call would drift by far more than a frame.
    EXPECT_NEAR(static_cast<double>(frame), static_cast<double>(day), 1.0) << "the 960th call, at 86,400 s";
}

TEST_F(EngineTest, RoutinesRunTheirFirstStepAtOnceAndEndWithTheirOwner) {
    GameObject* a = e().findByPath("/A");
    int steps = 0;
    // The routine returns true to be called again. It would go on to 100 steps, so within this
    // test only the end of its owner can stop it.
    e().scheduler().startRoutine(*a->getComponent<Probe>(), [&] { return ++steps < 100; });
    EXPECT_EQ(steps, 1);
    runFrames(e(), 3);
    EXPECT_EQ(steps, 4);
    e().destroy(a);
    runFrames(e(), 3);
    // Steps 2 to 4 came from the three frames before the request. Unlike Frame calls, a routine
    // still gets its step in the frame that destroys its owner, which makes five.
    EXPECT_EQ(steps, 5) << "the routine runs in the frame of the request, and never after";
}

TEST_F(EngineTest, SceneLoadHappensAfterTheFrameAndKeptObjectsSurvive) {
    GameObject* a = e().findByPath("/A");
    e().keepAcrossLoads(a);
    engine::Ref<GameObject> kept(a), dropped(e().findByPath("/B"));
    // Only a request: the old scene keeps its name and objects until the next frame has run.
    e().loadScene("Second");
    EXPECT_EQ(e().sceneName(), "Lifecycle");
    runFrames(e(), 1);
    EXPECT_EQ(e().sceneName(), "Second");
    EXPECT_EQ(e().sceneBuildIndex(), 1);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(dropped);
    EXPECT_NE(e().findWithTag("Second"), nullptr);
    // The kept object is the same one as before, and searches in the new scene still find it.
    EXPECT_EQ(e().findWithTag("First"), a);
    e().loadScene(0);
    runFrames(e(), 1);
    EXPECT_EQ(e().sceneName(), "Lifecycle");
}

// A root that has itself kept while the roots are being created leaves the scene's list in the
// middle of the walk. The root behind it must still be reached and get its calls in full.
TEST_F(EngineTest, AnObjectKeptFromItsOwnCreationDoesNotHideTheNextRoot) {
    Probe::log().clear();
    e().loadSceneNow("Keeper");
    runFrames(e(), 1);
    EXPECT_EQ(entriesOf("Next"), (std::vector<std::string>{"Create", "Start", "Frame"}));
    EXPECT_EQ(e().keptRoots().size(), 1u);
}

TEST_F(EngineTest, ObjectsCreatedDuringPlayGetTheirCalls) {
    runFrames(e(), 1);
    GameObject* made = e().instantiate(*e().assets().loadTemplate("things/Crate"), {1, 1, 0}, 30.0f);
    // Create was logged during instantiate, under the template's label, so the entries for "Made"
    // begin with Start.
    made->getComponent<Probe>()->label = "Made";
    runFrames(e(), 2);
    auto calls = entriesOf("Made");
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "Start");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Frame"), calls.end());
    EXPECT_FLOAT_EQ(made->rotation(), 30.0f);
}

// Walks skip subtrees that hold no component with the hook, so the counts behind that must follow
// every way a component can arrive in, move through or leave a tree.
TEST_F(EngineTest, CallsFollowComponentsAddedMovedAndRemovedDeepInTheTree) {
    runFrames(e(), 1);
    GameObject* top = e().createObject("Top");
    GameObject* middle = e().createObject("Middle", top);
    GameObject* leaf = e().createObject("Leaf", middle);
    auto* probe = leaf->addComponent<Probe>();
    probe->label = "Deep";
    // Runs the frames on a fresh log and gives the Frame and Step counts of the probe labelled
    // "Deep", so each change to the tree is measured by itself.
    auto callsIn = [&](int frames) {
        Probe::log().clear();
        runFrames(e(), frames);
        auto calls = entriesOf("Deep");
        return std::pair{static_cast<int>(std::count(calls.begin(), calls.end(), "Frame")),
                         static_cast<int>(std::count(calls.begin(), calls.end(), "Step"))};
    };
    // Three frames of 1/60 s hold two or three steps of 0.02 s.
    auto [frames, steps] = callsIn(3);
    EXPECT_EQ(frames, 3) << "added three levels down";
    EXPECT_GE(steps, 2);

    GameObject* other = e().createObject("Other");
    middle->setParent(other);
    std::tie(frames, steps) = callsIn(3);
    EXPECT_EQ(frames, 3) << "moved under another root";
    EXPECT_GE(steps, 2);
    // The move has to take the hook away from the old root as well as bring it to the new one, or
    // walks would go on entering an empty tree.
    EXPECT_FALSE(top->subtreeHas(engine::kHookFrame));
    EXPECT_TRUE(other->subtreeHas(engine::kHookFrame));

    // Frame calls turned off: the steps go on, the frame calls stop, and the walk skips the tree.
    probe->wantFrameCalls(false);
    std::tie(frames, steps) = callsIn(3);
    EXPECT_EQ(frames, 0) << "frame calls not wanted";
    EXPECT_GE(steps, 2);
    // The probe is still there and still gets its steps; what counts here is whether a component
    // wants the call, not whether it exists.
    EXPECT_FALSE(other->subtreeHas(engine::kHookFrame));
    // Turning the calls off a second time must change nothing. If it were counted again, the
    // single turning on after it would not bring the count back above zero.
    probe->wantFrameCalls(false);
    probe->wantFrameCalls(true);
    EXPECT_EQ(callsIn(3).first, 3) << "wanted again";

    GameObject* copy = e().instantiate(*other);
    copy->getComponentInChildren<Probe>()->label = "Cloned";
    Probe::log().clear();
    runFrames(e(), 2);
    auto cloned = entriesOf("Cloned");
    ASSERT_FALSE(cloned.empty());
    EXPECT_EQ(cloned.front(), "Start");
    EXPECT_EQ(std::count(cloned.begin(), cloned.end(), "Frame"), 2) << "a copy of the moved tree";

    e().destroy(probe);
    // The removal of a component also waits for the end of a frame, so one has to pass before
    // calls are counted.
    runFrames(e(), 1);
    EXPECT_EQ(callsIn(3), std::pair(0, 0)) << "removed";
    EXPECT_FALSE(other->subtreeHas(engine::kHookFrame));
    // The copy keeps its own counts, untouched by the removal of the original's probe.
    EXPECT_TRUE(copy->subtreeHas(engine::kHookFrame));
}

TEST_F(EngineTest, FrameCallsFollowEachComponentOfAnObjectWithManyAsTheyMoveUpTheListAndTurnOff) {
    // An object keeps the hooks of its first components itself: those past them, those that move into
    // them when an earlier one goes, and those that turn their frame calls off, all get what they want.
    runFrames(e(), 1);
    GameObject* crowded = e().createObject("Crowded");
    std::vector<Probe*> probes;
    // Ten probes put P8 and P9 in the ninth and tenth places, so that removing one moves P8 up to
    // the eighth.
    for (int i = 0; i < 10; ++i) {
        probes.push_back(crowded->addComponent<Probe>());
        probes.back()->label = "P" + std::to_string(i);
    }
    // Counts Frame calls by probe number and not by place in the object's list, so a removed probe
    // keeps its slot and shows 0.
    auto framesOf = [&](int frames) {
        Probe::log().clear();
        runFrames(e(), frames);
        std::vector<int> counts;
        for (int i = 0; i < 10; ++i) {
            auto calls = entriesOf("P" + std::to_string(i));
            counts.push_back(static_cast<int>(std::count(calls.begin(), calls.end(), "Frame")));
        }
        return counts;
    };
    EXPECT_EQ(framesOf(2), std::vector<int>(10, 2));

    probes[9]->wantFrameCalls(false);
    probes[8]->wantFrameCalls(false);
    EXPECT_EQ(framesOf(2), (std::vector<int>{2, 2, 2, 2, 2, 2, 2, 2, 0, 0}));
    e().destroy(probes[0]);
    runFrames(e(), 1);
    // P8, without frame calls, is now the eighth component, P9 the ninth.
    EXPECT_EQ(framesOf(2), (std::vector<int>{0, 2, 2, 2, 2, 2, 2, 2, 0, 0}));
    // P9 is turned on while P8, just before it, stays off. Its wish must be kept for its new
    // place, the ninth, and not for the one it was added at.
    probes[9]->wantFrameCalls(true);
    EXPECT_EQ(framesOf(2), (std::vector<int>{0, 2, 2, 2, 2, 2, 2, 2, 0, 2}));
    probes[8]->wantFrameCalls(true);
    // P1 has become the first component, so this changes the front of the list while the line
    // above changes the eighth place.
    probes[1]->wantFrameCalls(false);
    EXPECT_EQ(framesOf(2), (std::vector<int>{0, 0, 2, 2, 2, 2, 2, 2, 2, 2}));
}

// Each point is scaled, then turned, then moved by the parent. The child's (1, 0) becomes (2, 0),
// turned by 90° (0, 2), and with the parent's position (10, 2).
TEST(GameObjectTransform, ConvertsPointsThroughParentsWithScaleAndRotation) {
    auto e = testsupport::makeEngine({testsupport::fixtures() / "engine"});
    GameObject& parent = *e->createObject("P");
    parent.setLocalPosition({10, 0, 0});
    parent.setLocalRotation(90.0f);
    parent.setLocalScale({2, 2, 1});
    GameObject* c = e->createObject("C", &parent);
    c->setLocalPosition({1, 0, 0});
    engine::Vec3 p = c->position();
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(c->rotation(), 90.0f, 1e-4f);
    // In the parent's space the point is (1, 1); doubled it is (2, 2), turned (-2, 2), and moved
    // by 10 it ends at (8, 2).
    engine::Vec3 ahead = c->transformPoint({0, 1, 0}); // local up of the child, scaled by 2, turned 90°
    EXPECT_NEAR(ahead.x, 8.0f, 1e-5f);
    EXPECT_NEAR(ahead.y, 2.0f, 1e-5f);
    engine::Vec3 back = c->inverseTransformPoint(ahead);
    EXPECT_NEAR(back.x, 0.0f, 1e-5f);
    EXPECT_NEAR(back.y, 1.0f, 1e-5f);
    // Sets the rotation in the world, so under a parent turned by 90° the local one has to become
    // -120°.
    c->setRotation(-30.0f);
    EXPECT_NEAR(c->rotation(), 330.0f, 1e-3f) << "rotations are reported in [0, 360)";
    // Needs the whole chain undone: (-10, 0) from the parent, turned back (0, 10), halved to a
    // local position of (0, 5).
    c->setPosition({0, 0, 0});
    EXPECT_NEAR(c->position().x, 0.0f, 1e-5f);
    EXPECT_NEAR(c->position().y, 0.0f, 1e-5f);
}

TEST(Random, DrawsCoverBothEndsAndIntRangesExcludeTheTop) {
    engine::Random r(7);
    int counts[3] = {0, 0, 0};
    // The two start crossed over, so the first draw sets both.
    float lo = 1, hi = 0;
    for (int i = 0; i < 30000; ++i) {
        int n = r.range(0, 3);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 3);
        ++counts[n];
        float v = r.value();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    for (int c : counts)
        EXPECT_GT(c, 9000);
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    // An empty range gives its lower end, although the top is otherwise excluded.
    EXPECT_EQ(r.range(5, 5), 5);
    engine::Random a(3), b(3);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(a.next(), b.next()) << "a seed replays the same numbers";
}
