// Content files: every field kind, references, instances, and one clear line for each bad file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/content/ContentLoader.h"
#include "engine/content/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Exercises content loading from JSON text up to entities in a running world, and the exact
// wording of refusals. The scene tests write files into a ContentDir, let a ContentLoader register
// them with a World, load a scene, and then look at the entities or at the error text. Sample and
// Point supply the fields that the reader and writer work on. The last test leaves scenes aside
// and holds the content parser against the JSON library, text by text.
enum class Mood { Calm, Angry, Sleepy };
// The names follow the order of the enumerators. The "bad enum" case expects this same list in its
// message, so a change here must be made there too.
ENGINE_ENUM_NAMES(Mood, "Calm", "Angry", "Sleepy")

struct Point {
    // A plain record rather than a component, used as the element of a list. Its defaults matter:
    // an element that leaves out a key must keep them.
    float x = 0;
    int32_t n = 0;
    void visit(FieldVisitor& v) {
        field(v, "x", x);
        field(v, "n", n);
    }
};

// Carries one field for each kind the tests cover: plain values, vectors and colours, an enum,
// references to entities, components and templates, and lists of values and of records. Its
// registration below is what lets a scene name it "Sample".
struct Sample : Component {
    bool flag = false;
    int32_t count = 0;
    float speed = 1;
    std::string label;
    glm::vec3 offset{0};
    Rect box;
    Color tint;
    Mood mood = Mood::Calm;
    Ref<Entity> target;
    Ref<Sample> peer;
    Ref<Entity> prefab;
    std::vector<int32_t> cells;
    std::vector<Point> points;
    // Belongs to the type, so a value set by one test is still there for later tests in the same
    // process.
    static inline int32_t shared = 0;
    // The names given here are the JSON keys. A misspelt one such as "speeed" matches none of them
    // and is expected to be refused.
    void visit(FieldVisitor& v) override {
        field(v, "flag", flag);
        field(v, "count", count);
        field(v, "speed", speed);
        field(v, "label", label);
        field(v, "offset", offset);
        field(v, "box", box);
        field(v, "tint", tint);
        field(v, "mood", mood);
        field(v, "target", target);
        field(v, "peer", peer);
        field(v, "prefab", prefab);
        field(v, "cells", cells);
        field(v, "points", points);
    }
    // Kept apart from visit because a static field needs no instance.
    static void visitStatics(FieldVisitor& v) { field(v, "shared", shared); }
};
ENGINE_REGISTER_COMPONENT(Sample);

// A content folder that lives as long as the object. The tests declare it before the World and the
// loader, so it is destroyed after them and the files outlast their users.
class ContentDir {
public:
    ContentDir() {
        // The process id keeps test processes running side by side apart, and the counter keeps
        // folders within one process apart.
        static int n = 0;
        m_dir = fs::temp_directory_path() / ("lr_content_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::create_directories(m_dir / "scenes");
        fs::create_directories(m_dir / "templates");
        // The order of the scenes gives their indices: "a" is 0 and "b" is 1. The tests write the
        // scene files themselves.
        write("build.json", R"({"scenes": ["a", "b"], "templates": ["templates/t.json"]})");
        // The template's target names its own child, so an instance can show whether the reference
        // is moved over to the instance's child.
        write("templates/t.json", R"({"templates": [{"name": "Thing", "tag": "Item",
            "components": {"Sample": {"count": 5, "target": "Inner"}}, "children": [{"name": "Inner"}]}]})");
    }
    ~ContentDir() { fs::remove_all(m_dir); }
    void write(const std::string& rel, const std::string& text) {
        // An ofstream does not create folders, so the parent has to exist first.
        fs::create_directories((m_dir / rel).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before any loader opens the file.
        std::ofstream(m_dir / rel) << text;
    }
    std::string path() const { return m_dir.string(); }

private:
    fs::path m_dir;
};

// Several entries test more than their value: "Other" is referred to before it appears, "tint" has
// no alpha, the second point has no "x", and "Copy" overrides only the speed of its template.
const char* kSceneA = R"({"entities": [
  {"name": "Root", "position": [1, 2, 3], "euler": [0, 180, 0], "components": {"Sample": {
     "flag": true, "count": -7, "speed": 2.5, "label": "hi", "offset": [1, 2, 3], "box": [1, 2, 3, 4],
     "tint": [0.5, 0.5, 0.5], "mood": "Angry", "target": "Root/Child", "peer": "Other", "prefab": "template:Thing",
     "cells": [1, 2, 3], "points": [{"x": 1.5, "n": 2}, {"n": 3}]}},
   "children": [{"name": "Child", "active": false}]},
  {"name": "Other", "components": {"Sample": {"enabled": false}}},
  {"instance": "Thing", "name": "Copy", "position": [0, 0, 9], "components": {"Sample": {"speed": 4}}}
]})";

} // namespace

TEST(ContentLoader, ReadsEveryFieldKindReferencesAndInstances) {
    ContentDir dir;
    dir.write("scenes/a.json", kSceneA);
    World world;
    ContentLoader loader(dir.path());
    loader.loadAll(world);
    std::string err;
    // ASSERT ends the test here, as the lines below would otherwise work with null entities.
    ASSERT_TRUE(world.loadSceneNow("a", &err)) << err;
    Entity* root = world.findByName("Root");
    ASSERT_NE(root, nullptr);
    auto* s = root->getComponent<Sample>();
    EXPECT_TRUE(s->flag);
    EXPECT_EQ(s->count, -7);
    EXPECT_EQ(s->speed, 2.5f);
    EXPECT_EQ(s->label, "hi");
    EXPECT_EQ(s->box, (Rect{1, 2, 3, 4}));
    // The scene gives three numbers for the colour, so alpha must come out as 1.
    EXPECT_EQ(s->tint.a, 1.0f);
    EXPECT_EQ(s->mood, Mood::Angry);
    // The path "Root/Child" must lead to the child itself, not just to an entity of that name.
    EXPECT_EQ(s->target.get(), root->children()[0]);
    EXPECT_FALSE(root->children()[0]->activeSelf());
    // A component reference is written as an entity's name. "Other" comes later in the file, so
    // references cannot be settled while its entities are still being read in order.
    EXPECT_EQ(s->peer.get(), world.findByName("Other")->getComponent<Sample>());
    // "enabled" is accepted although Sample::visit does not list it; the next line checks that
    // leaving it out means enabled.
    EXPECT_FALSE(s->peer->enabled());
    EXPECT_TRUE(s->enabled());
    // The "template:" prefix selects the template itself, not an instance in the scene.
    EXPECT_EQ(s->prefab.get(), world.findTemplate("Thing"));
    EXPECT_EQ(s->cells, (std::vector<int32_t>{1, 2, 3}));
    ASSERT_EQ(s->points.size(), 2u);
    // This element gives only "n", which shows that a record with keys left out is accepted.
    EXPECT_EQ(s->points[1].n, 3);
    EXPECT_EQ(root->transform().eulerAngles(), glm::vec3(0, 180, 0));
    Entity* copy = world.findByName("Copy");
    ASSERT_NE(copy, nullptr);
    auto* cs = copy->getComponent<Sample>();
    EXPECT_EQ(cs->count, 5);                          // from the template
    EXPECT_EQ(cs->speed, 4.0f);                       // overridden
    EXPECT_EQ(cs->target.get(), copy->children()[0]); // remapped into the copy
    EXPECT_EQ(copy->tag(), "Item");
}

// Writes a loaded component to JSON, reads that into a fresh one and writes it again. The two
// texts must match, so a field that is lost or altered on the way shows up as a difference.
TEST(ContentLoader, WriterAndReaderRoundTrip) {
    ContentDir dir;
    dir.write("scenes/a.json", kSceneA);
    World world;
    ContentLoader loader(dir.path());
    loader.loadAll(world);
    ASSERT_TRUE(world.loadSceneNow("a"));
    auto* s = world.findByName("Root")->getComponent<Sample>();
    nlohmann::ordered_json first;
    JsonFieldWriter w1(world, first);
    s->visit(w1);
    first.erase("prefab"); // a template reads back by its template: name, written as a plain name
    // A bare component without an entity, so its values can come only from the reader.
    Sample copy;
    // Lets the reader turn written names back into entities of the same world.
    auto resolver = [&](const std::string& n) { return world.findByName(n); };
    JsonFieldReader r(first, "x", "", world, resolver);
    copy.visit(r);
    r.finish();
    nlohmann::ordered_json second;
    JsonFieldWriter w2(world, second);
    copy.visit(w2);
    // Removed on both sides so that the comparison covers the same keys.
    second.erase("prefab");
    // The ordered JSON type keeps keys as they were inserted, so comparing the dumps checks the
    // order of the fields as well as their values.
    EXPECT_EQ(first.dump(), second.dump());
}

// Each case loads a good scene, then a broken one, and expects the load to fail with a message
// that points at the fault, while the good scene keeps running.
TEST(ContentLoader, BadFilesGiveOneClearLine) {
    struct Case {
        const char* why;
        const char* scene;
        const char* expected;
    };
    // "expected" need only occur somewhere in the message, so some cases give just the part that
    // matters. The paths are JSON pointers with list positions counted from 0: in "cells": [1,
    // true] the bad element is /cells/1.
    const Case cases[] = {
        {"unknown field", R"({"entities": [{"name": "R", "components": {"Sample": {"speeed": 1}}}]})",
         "scenes/b.json: error: /entities/0/components/Sample/speeed: unknown field 'speeed'"},
        {"wrong type", R"({"entities": [{"name": "R", "components": {"Sample": {"count": "3"}}}]})",
         "scenes/b.json: error: /entities/0/components/Sample/count: expected a 32-bit integer, found string \"3\""},
        {"int overflow", R"({"entities": [{"name": "R", "components": {"Sample": {"count": 99999999999}}}]})",
         "/entities/0/components/Sample/count: expected a 32-bit integer, found number 99999999999"},
        {"unknown type", R"({"entities": [{"name": "R", "components": {"Nope": {}}}]})",
         "/entities/0/components/Nope: unknown component type 'Nope'"},
        {"dangling ref", R"({"entities": [{"name": "R", "components": {"Sample": {"target": "Ghost"}}}]})",
         "/entities/0/components/Sample/target: no entity or template named 'Ghost'"},
        {"bad enum", R"({"entities": [{"name": "R", "components": {"Sample": {"mood": "Happy"}}}]})",
         "expected one of Calm, Angry, Sleepy, found string \"Happy\""},
        {"list element", R"({"entities": [{"name": "R", "components": {"Sample": {"cells": [1, true]}}}]})",
         "/entities/0/components/Sample/cells/1: expected a 32-bit integer, found true"},
        {"record key", R"({"entities": [{"name": "R", "components": {"Sample": {"points": [{"y": 1}]}}}]})",
         "/entities/0/components/Sample/points/0/y: unknown field 'y'"},
        {"not finite", R"({"entities": [{"name": "R", "components": {"Sample": {"speed": 1e999}}}]})", "error:"},
        {"escape", R"({"entities": [{"include": "../../etc/passwd"}]})", "leaves the content folder"},
        {"absolute", R"({"entities": [{"include": "/etc/passwd"}]})", "must be relative to the content folder"},
        {"syntax", R"({"entities": [)", "scenes/b.json: error: parse error"},
        {"deep", nullptr, "nesting deeper than"},
        {"no name", R"({"entities": [{"components": {}}]})", "/entities/0: an entity needs a \"name\""},
        {"child position",
         R"({"entities": [{"name": "R"}, {"name": "S", "children": [{"name": "C", "position": [1, "x", 3]}]}]})",
         "scenes/b.json: error: /entities/1/children/0/position/1: expected a number"},
        {"child key", R"({"entities": [{"name": "R", "children": [{"name": "C"}, {"name": "D", "colour": 1}]}]})",
         "scenes/b.json: error: /entities/0/children/1/colour: unknown entity key 'colour'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ContentDir dir;
        dir.write("scenes/a.json", R"({"entities": [{"name": "Keep"}]})");
        // The null scene of the "deep" case becomes 5000 nested lists, too long to write in the
        // table. It must be refused for its depth, before the nesting can exhaust the stack.
        std::string text = c.scene ? c.scene : std::string(5000, '[') + std::string(5000, ']');
        dir.write("scenes/b.json", text);
        World world;
        ContentLoader loader(dir.path());
        // The broken scene must not stop this call; its error is expected only when the scene
        // itself is asked for.
        loader.loadAll(world);
        ASSERT_TRUE(world.loadSceneNow("a"));
        std::string err;
        EXPECT_FALSE(world.loadSceneNow("b", &err));
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
        // The message has to stay on one line, whatever text from the file it quotes.
        EXPECT_EQ(err.find('\n'), std::string::npos);
        // The running scene is untouched.
        EXPECT_NE(world.findByName("Keep"), nullptr);
        // One entity means that nothing half-built from the broken scene was left behind. The
        // loaded template does not count as live.
        EXPECT_EQ(world.liveEntityCount(), 1u);
    }
}

// Goes from "a" to "b" and back through requests, stepping the world once after each before
// looking at the result.
TEST(ContentLoader, SceneLoadKeepsSurvivorsAndIgnoresUnknownNames) {
    ContentDir dir;
    dir.write("scenes/a.json", R"({"entities": [{"name": "Stay", "dontDestroyOnLoad": true}, {"name": "Go"}]})");
    dir.write("scenes/b.json", R"({"entities": [{"name": "New"}]})");
    World world;
    ContentLoader loader(dir.path());
    loader.loadAll(world);
    ASSERT_TRUE(world.loadSceneNow("a"));
    // The two bad requests below are expected to be reported, so the output is silenced around
    // them only.
    setDiagQuiet(true);
    world.loadScene("GamePlay"); // not in the build list: reported and ignored
    // The build list has two scenes, so index 7 is out of range.
    world.loadScene(7);
    setDiagQuiet(false);
    world.step(1.0 / 60);
    // Neither bad request may leave the current scene or disturb the step.
    EXPECT_EQ(world.sceneName(), "a");
    world.loadScene("b");
    world.step(1.0 / 60);
    EXPECT_EQ(world.sceneName(), "b");
    EXPECT_NE(world.findByName("Stay"), nullptr);
    // "Go" lacks the dontDestroyOnLoad mark that "Stay" has, so it must leave with its scene.
    EXPECT_EQ(world.findByName("Go"), nullptr);
    EXPECT_NE(world.findByName("New"), nullptr);
    // Index 0 is the first entry of the build list, scene "a".
    world.loadScene(0);
    world.step(1.0 / 60);
    EXPECT_EQ(world.sceneName(), "a");
}

// Sets single fields by name from text, as a caller holding only strings would. Failures come back
// as false with a message in err, not as an exception.
TEST(ContentLoader, SetFieldFromTextForInstanceAndStatic) {
    World world;
    Sample s;
    std::string err;
    const ComponentType& t = componentTypeOf<Sample>();
    EXPECT_TRUE(setFieldFromText(&s, t, "count", "42", world, err)) << err;
    EXPECT_EQ(s.count, 42);
    // The text is not valid JSON without quotes, yet a string field must take it as it stands.
    EXPECT_TRUE(setFieldFromText(&s, t, "label", "bare", world, err)) << err;
    EXPECT_EQ(s.label, "bare");
    // A static field needs no object, so the instance may be null here.
    EXPECT_TRUE(setFieldFromText(nullptr, t, "shared", "9", world, err)) << err;
    EXPECT_EQ(Sample::shared, 9);
    EXPECT_FALSE(setFieldFromText(&s, t, "nope", "1", world, err));
    EXPECT_NE(err.find("has no field 'nope'"), std::string::npos);
    // "true" is valid JSON but the wrong type, so it must be refused rather than turned into 1.
    EXPECT_FALSE(setFieldFromText(&s, t, "count", "true", world, err));
    EXPECT_NE(err.find("expected a 32-bit integer"), std::string::npos) << err;
}

// Two loaders read the same folder into separate worlds, and only one has a check. The same scene
// must fail in the first and load in the second.
TEST(ContentLoader, SceneChecksBelongToTheLoaderTheyWereAddedTo) {
    ContentDir dir;
    dir.write("scenes/a.json", R"({"entities": [{"name": "Keep"}]})");
    World strictWorld, plainWorld;
    ContentLoader strict(dir.path()), plain(dir.path());
    int checked = 0;
    // A check refuses a scene by throwing ContentError. It is handed the scene's root entities and
    // the file name, which it uses to build its message.
    strict.addSceneCheck([&checked](World&, const std::vector<Entity*>& roots, const std::string& file) {
        ++checked;
        if (!roots.empty() && roots[0]->name() == "Keep") throw ContentError(file + ": error: /entities/0: refused");
    });
    strict.loadAll(strictWorld);
    plain.loadAll(plainWorld);
    std::string err;
    EXPECT_FALSE(strictWorld.loadSceneNow("a", &err));
    // The text thrown by the check must arrive unchanged, with nothing added around it.
    EXPECT_EQ(err, "scenes/a.json: error: /entities/0: refused");
    EXPECT_TRUE(plainWorld.loadSceneNow("a", &err)) << err;
    // One call proves both halves: the strict loader ran the check once and the plain loader did
    // not run it.
    EXPECT_EQ(checked, 1);
}

namespace {
// The same document, value types included (the library's == takes 5 and 5u for equal).
void expectSameDocument(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b, const std::string& at = "") {
    // Types come first, because 5 and 5u would pass a comparison by value. An ASSERT here leaves
    // only this call of the function; the outer calls carry on with their remaining members.
    ASSERT_EQ(a.type(), b.type()) << at;
    if (a.is_object()) {
        // Equal sizes are needed before the walk below, which watches only the end of a and would
        // otherwise run j past the end of b.
        ASSERT_EQ(a.size(), b.size()) << at;
        auto i = a.begin(), j = b.begin();
        for (; i != a.end(); ++i, ++j) {
            // Both objects keep insertion order, so comparing keys pair by pair also checks the
            // order of the members.
            ASSERT_EQ(i.key(), j.key()) << at;
            expectSameDocument(*i, *j, at + "/" + i.key());
        }
    } else if (a.is_array()) {
        ASSERT_EQ(a.size(), b.size()) << at;
        for (size_t k = 0; k < a.size(); ++k) expectSameDocument(a[k], b[k], at + "/" + std::to_string(k));
    } else if (a.is_number_float()) {
        // Compares the bits, since == would accept 0.0 for -0.0; a number must be read to exactly
        // the same double.
        EXPECT_EQ(std::memcmp(a.get_ptr<const double*>(), b.get_ptr<const double*>(), sizeof(double)), 0) << at;
    } else {
        EXPECT_EQ(a, b) << at;
    }
}
} // namespace

// The content parser builds the same document as the JSON library's own parser, in the same
// member order and with the same number types, and says the same for text the library refuses; a
// key an object already has is refused with its JSON pointer, in small and in many-keyed objects.
TEST(ContentLoader, JsonTextParsesAsTheLibraryAndRefusesDuplicateKeys) {
    using json = nlohmann::ordered_json;
    std::string wide = "{";
    // Each round leaves a trailing comma, so both texts below have to add a last member before
    // closing the object.
    for (int i = 0; i < 40; ++i) wide += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    const std::string wideOk = wide + "\"last\": [1, 2]}";
    // Repeats "k7" after 40 different keys, for the many-keyed case.
    const std::string wideDup = wide + "\"k7\": 0}";
    // Accepted texts, picked for their edges: integers at and just past the 64-bit limits, doubles
    // near the ends of their range, escapes and surrogate pairs, white space, single values and a
    // byte order mark. The list with "k" in several objects shows that a key may repeat as long as
    // it is not in the same object.
    std::vector<std::string> texts = {
        R"({"b": 1, "a": [true, false, null], "o": {}, "e": [], "s": ""})",
        R"([0, -0, 7, -7, 18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809])",
        R"([0.5, -2.25e3, 1E2, 1e-2, 1.0, 3.141592653589793, 2.2250738585072014e-308, 1e-400, 1.7976931348623157e308])",
        R"(["tab\tnl\nquote\"back\\slash\/", "\u00e9\u20ac\ud83d\ude00\u0000", "é€😀 ü", "\b\f\r"])",
        R"([{"k": 1}, {"k": 1}, [[{"k": {"k": 2}}]]])",
        " \r\n\t{ \"a\" :\n[ 1 ,2 ] }\n ",
        "7",
        R"("x")",
        "\xEF\xBB\xBF{\"bom\": 1}",
        wideOk,
    };
    // Every file of the game's content.
    for (const auto& f : fs::recursive_directory_iterator(fs::path(LR_SOURCE_DIR) / "content"))
        if (f.path().extension() == ".json") {
            // Binary mode passes the bytes on as they are, without any change of line endings.
            std::ifstream in(f.path(), std::ios::binary);
            texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    // Ten texts are listed above, so this needs at least eleven content files and catches a folder
    // that turns out nearly empty.
    EXPECT_GT(texts.size(), 20u);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        expectSameDocument(parseJsonText(text, "f.json"), json::parse(text));
    }

    struct Case {
        std::string text, expected;
    };
    // In a JSON pointer "~" is written "~0" and "/" is written "~1", so the key "a/b~" becomes
    // "a~1b~0", while the quoted key stays as it was. In the "o" case an inner object closes
    // before the repeat, so the parser must still know the outer object's keys.
    const Case duplicates[] = {
        {R"({"a": 1, "a": 2})", "f.json: error: /a: duplicate key 'a'"},
        {R"([0, {"x": [1, {"k": 1, "k": 2}]}])", "f.json: error: /1/x/1/k: duplicate key 'k'"},
        {R"({"o": {"k": 1}, "o": 2})", "f.json: error: /o: duplicate key 'o'"},
        {R"({"a/b~": 1, "a/b~": 2})", "f.json: error: /a~1b~0: duplicate key 'a/b~'"},
        {wideDup, "f.json: error: /k7: duplicate key 'k7'"},
    };
    for (const Case& c : duplicates) {
        SCOPED_TRACE(c.text);
        try {
            parseJsonText(c.text, "f.json");
            // Reached only if nothing was thrown. It marks the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "accepted";
        } catch (const ContentError& e) {
            EXPECT_EQ(std::string(e.what()), c.expected);
        }
    }
    // The library's own refusals keep its text after the file name.
    for (const std::string& text : {std::string(""),
                                    std::string(R"({"a": })"),
                                    std::string("{} x"),
                                    std::string(R"({"a": 1e999})"),
                                    std::string(R"(["\u12"])"),
                                    std::string(R"(["\udc00"])"),
                                    std::string(R"(["\ud800x"])"),
                                    std::string("[\"\xC0\xAF\"]"),
                                    std::string("[\"\xED\xA0\x80\"]"),
                                    std::string("[\"a\x01\"]"),
                                    std::string("[01]"),
                                    std::string("[1.]"),
                                    std::string("[-]"),
                                    std::string("[.5]"),
                                    std::string("[1e]"),
                                    std::string("[tru]"),
                                    std::string("[1,]"),
                                    std::string(R"({"a" 1})"),
                                    std::string("[1] // c"),
                                    std::string(R"(["\x"])"),
                                    std::string("{\"a\": 1,}")}) {
        SCOPED_TRACE(text);
        std::string library;
        try {
            (void)json::parse(text);
        } catch (const json::parse_error& e) {
            // The library puts an identifier in square brackets before its message; cutting from
            // "parse error" drops it. This handler must stand before the general one, as
            // parse_error derives from exception.
            library = std::string(e.what()).substr(std::string(e.what()).find("parse error"));
        } catch (const json::exception& e) {
            // Other refusals, such as the number overflow of 1e999, do not begin with "parse
            // error", so the cut is made after the closing bracket and the space.
            library = std::string(e.what()).substr(std::string(e.what()).find("] ") + 2);
        }
        // Empty means the library accepted the text, which then has no place in this list.
        ASSERT_FALSE(library.empty());
        try {
            parseJsonText(text, "f.json");
            ADD_FAILURE() << "accepted";
        } catch (const ContentError& e) {
            // Only the file name and "error: " may stand before the library's words, so the
            // content parser must also report the same position and cause.
            EXPECT_EQ(std::string(e.what()), "f.json: error: " + library);
        }
    }
}
