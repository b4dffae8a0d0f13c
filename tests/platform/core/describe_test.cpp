// Component descriptions: fields and operations by name, values by kind, inheritance.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/core_fixtures.h"
#include "platform/core/describe.h"

namespace bd {

// Components are driven here the way content drives them: a type is looked up by name, created and
// attached, and its fields and operations are reached by string, while the typed members show what
// arrived. A setter takes a FieldValue, one scalar or a list of them, and either converts it to
// the field's kind or throws std::invalid_argument. A derived type answers for its base's entries
// as well as its own, and lookups by the base type find it.
enum class Mood { Calm, Angry };

// Gives Probe's target field a component to look for; an object without one makes that set fail.
class ProbeTarget : public Behaviour {
  BD_COMPONENT(ProbeTarget)
 public:
  static void describe(Describer<ProbeTarget>& d) { d.field("weight", &ProbeTarget::weight); }
  int weight = 0;
};

class Probe : public Behaviour {
  BD_COMPONENT(Probe)
 public:
  // The mood names stand in enumerator order: content's 1 becomes Mood::Angry, whose name is the
  // second in the list.
  static void describe(Describer<Probe>& d) {
    d.field("speed", &Probe::speed)
        .field("count", &Probe::count)
        .field("mood", &Probe::mood, {"Calm", "Angry"})
        .field("anchor", &Probe::anchor)
        .field("target", &Probe::target)
        .field("stops", &Probe::stops)
        .state("hits", &Probe::hits)
        .op("Hit", &Probe::Hit);
  }
  float speed = 0;
  int count = 0;
  Mood mood = Mood::Calm;
  Ref<Transform> anchor;
  Ref<ProbeTarget> target;
  std::vector<Vec3> stops;
  int hits = 0;
  void Hit() { ++hits; }
};

// Describes only its own field; speed and Hit must come through Probe, named as its base at
// registration.
class LoudProbe : public Probe {
  BD_COMPONENT(LoudProbe)
 public:
  static void describe(Describer<LoudProbe>& d) { d.field("volume", &LoudProbe::volume); }
  float volume = 1;
};

BD_REGISTER(ProbeTarget)
BD_REGISTER(Probe)
BD_REGISTER_DERIVED(LoudProbe, Probe)

namespace {

FieldValue value(FieldValue::Scalar s) { return FieldValue{std::move(s), false, {}}; }

TEST(Describe, FieldsAreSetAndReadByNameAndKind) {
  Engine engine;
  GameObject& holder = engine.scene().createObject("Holder");
  GameObject& other = engine.scene().createObject("Other");
  ProbeTarget& target = other.addComponent<ProbeTarget>();

  const TypeInfo* type = Registry::instance().find("Probe");
  ASSERT_NE(type, nullptr);
  Component& c = holder.attach(type->create());
  auto& probe = static_cast<Probe&>(c);
  EXPECT_EQ(c.typeName(), "Probe");

  type->field("speed")->set(c, value(3));  // an integer is a fine float
  type->field("count")->set(c, value(4));
  type->field("mood")->set(c, value(1));
  // Both references are given the same GameObject, and the field's type picks the component: its
  // Transform for anchor, its ProbeTarget for target. The ProbeTarget therefore has to be on the
  // object before this set.
  type->field("anchor")->set(c, value(&other));
  type->field("target")->set(c, value(&other));
  FieldValue stops;
  stops.isList = true;
  stops.items = {value(Vec3(1, 2, 3)), value(Vec3(4, 5, 6))};
  type->field("stops")->set(c, stops);
  EXPECT_EQ(probe.speed, 3.0f);
  EXPECT_EQ(probe.count, 4);
  EXPECT_EQ(probe.mood, Mood::Angry);
  EXPECT_EQ(probe.anchor.get(), &other.transform());
  EXPECT_EQ(probe.target.get(), &target);
  EXPECT_EQ(probe.stops, (std::vector<Vec3>{{1, 2, 3}, {4, 5, 6}}));
  EXPECT_EQ(std::get<int>(type->field("count")->get(c).value), 4);
  EXPECT_EQ(type->field("target")->refType, "ProbeTarget");
  EXPECT_EQ(type->field("mood")->enumNames, (std::vector<std::string>{"Calm", "Angry"}));

  type->op("Hit")->call(c);
  EXPECT_EQ(probe.hits, 1);
  // A state entry is found by name like a field, but its setter is empty, so test it before
  // calling.
  EXPECT_FALSE(type->field("hits")->set) << "state is shown, never set from content";
  EXPECT_EQ(type->field("nope"), nullptr);
  EXPECT_EQ(type->op("Nope"), nullptr);
  EXPECT_EQ(Registry::instance().find("NoSuchComponent"), nullptr);
}

TEST(Describe, WrongValuesAreRefusedWithWhatWasExpected) {
  Engine engine;
  GameObject& holder = engine.scene().createObject("Holder");
  GameObject& bare = engine.scene().createObject("Bare");
  const TypeInfo& type = Probe::staticType();
  Probe& probe = holder.addComponent<Probe>();
  struct Case {
    const char* field;
    FieldValue value;
    const char* message;
  };
  // The near misses matter most: a bool is no number though an integer passes for a float, and a
  // lone Vec3 is not taken as a list of one.
  const std::vector<Case> cases = {
      {"count", value(std::string("many")), "Int"},
      {"speed", value(true), "Float"},
      {"target", value(&bare), "'Bare' has no ProbeTarget"},
      {"anchor", value(5), "reference"},
      {"stops", value(Vec3(1)), "list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    try {
      type.field(c.field)->set(probe, c.value);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // A refused set leaves the member as it was.
  EXPECT_EQ(probe.count, 0);
}

TEST(Describe, DerivedTypesInheritFieldsAndOperations) {
  Engine engine;
  GameObject& o = engine.scene().createObject("Loud");
  LoudProbe& loud = o.addComponent<LoudProbe>();
  const TypeInfo& type = LoudProbe::staticType();
  EXPECT_TRUE(type.isA(Probe::staticType()));
  EXPECT_FALSE(Probe::staticType().isA(type));
  ASSERT_NE(type.field("speed"), nullptr);
  type.op("Hit")->call(loud);
  EXPECT_EQ(loud.hits, 1);
  const auto fields = type.allFields();
  ASSERT_FALSE(fields.empty());
  EXPECT_EQ(fields.front()->name, "speed") << "base fields first";
  EXPECT_EQ(fields.back()->name, "volume");
  EXPECT_EQ(o.getComponentByType(Probe::staticType()), &loud);
  EXPECT_EQ(engine.scene().findObjectOfType(Probe::staticType()), &loud);
  // The scene search skips inactive objects, so the query that just found loud now gives null.
  o.setActive(false);
  EXPECT_EQ(engine.scene().findObjectOfType(Probe::staticType()), nullptr);
}

}  // namespace
}  // namespace bd
