// Start-up: the asset manifest, the configuration file and start-up errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ApplicationMain.h"
#include "DefaultAssetLibrary.h"
#include "Main.h"
#include "common/Json.h"

namespace fs = std::filesystem;

namespace {

// Fixture: each test gets its own folder holding the font, the pattern files and the images under
// assets/s, copied from the LARKSPUR_STAGE folder; no manifest and no assets/config.json are
// copied, so each test writes its own.
class LarkspurStartup : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep folders apart, e.g. pid 4242 running ManifestRecords
        // gives "larkspur-4242-ManifestRecords" under the temp directory.
        dir = fs::temp_directory_path() /
              ("larkspur-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "assets");
        fs::copy_file(fs::path(LARKSPUR_STAGE) / "assets" / "font.ttf",
                      dir / "assets" / "font.ttf");
        // Without copy_options the copy takes only the files directly inside patterns, while s
        // needs recursive because its images sit in subfolders such as gauge and light.
        fs::copy(fs::path(LARKSPUR_STAGE) / "assets" / "patterns", dir / "assets" / "patterns");
        fs::copy(fs::path(LARKSPUR_STAGE) / "assets" / "s", dir / "assets" / "s",
                 fs::copy_options::recursive);
    }
    // Tears down whatever game the test left set up before deleting the folder that game read
    // from.
    void TearDown() override {
        ApplicationMain::tearDown();
        fs::remove_all(dir);
    }
    // Binary mode writes the text byte for byte; the name is relative to dir, and the parent
    // folder must already exist or nothing is written and no error is raised.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // The asset list goes into "assets" as a JSON string holding JSON, so quotes and backslashes
    // are escaped: records [{"id":"a"}] become "assets":"[{\"id\":\"a\"}]". The version is
    // inserted unquoted, so "2" gives the number 2.
    static std::string manifest(const std::string& records, const std::string& version = "1") {
        std::string escaped;
        for (char c : records) {
            if (c == '"' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
        return "{\"version\":" + version +
               ",\"name\":null,\"libraryType\":null,\"libraryArgs\":[],\"assets\":\"" + escaped +
               "\"}";
    }
    // Every image a game draws, which the game checks at start.
    static constexpr const char* kImages[] = {"assets/s/sleeper.png",
                                              "assets/s/deadend.png",
                                              "assets/s/tunnel-enter.png",
                                              "assets/s/switch-indicator-left.png",
                                              "assets/s/switch-indicator-right.png",
                                              "assets/s/car.png",
                                              "assets/s/bogie.png",
                                              "assets/s/gauge/bg.png",
                                              "assets/s/gauge/needle.png",
                                              "assets/s/light/red.png",
                                              "assets/s/light/yellow.png",
                                              "assets/s/light/green.png"};
    // Records of the configuration and of the pattern files and images the
    // game checks at start.
    static std::string gameRecords() {
        // Every record uses the same text for id and path, relative to the root; the configuration
        // comes first, then the five pattern files, then every image in kImages.
        std::string r = R"([{"id":"assets/config.json","path":"assets/config.json","type":"TEXT"})";
        for (const char* name : {"start", "l1-0", "l1-1", "l1-2", "l1-3"}) {
            std::string id = std::string("assets/patterns/") + name + ".json";
            r += R"(,{"id":")" + id + R"(","path":")" + id + R"(","type":"TEXT"})";
        }
        // Each C string is copied into a std::string so the + concatenations below apply.
        for (const std::string id : kImages)
            r += R"(,{"id":")" + id + R"(","path":")" + id + R"(","type":"IMAGE"})";
        return r + "]";
    }
    // The trailing slash matters: paths come back as the root followed directly by the record's
    // path, as root() + "12" below shows.
    std::string root() const { return dir.string() + "/"; }
    // Starts the game from the folder; the error that stops it, "" when none.
    // `trace` receives what start-up traced.
    std::string startUpError(std::string* trace = nullptr) {
        // The error stays "" when setUp returns normally.
        std::string error;
        // Stdout is captured around setUp so its trace can be returned; the catch sits inside the
        // capture, so GetCapturedStdout is reached whether or not setUp threw.
        testing::internal::CaptureStdout();
        try {
            ApplicationMain::setUp(ApplicationMain::makeConfig(), {true, [this] { return now; }},
                                   root());
        } catch (const std::exception& e) {
            error = e.what();
        }
        std::string out = testing::internal::GetCapturedStdout();
        if (trace)
            *trace = out;
        // Tearing down after both success and failure lets the next call start from nothing.
        ApplicationMain::tearDown();
        return error;
    }
    // Builds a library and returns what it traced.
    std::string load(std::shared_ptr<DefaultAssetLibrary>& lib) {
        // Building the library reads the manifest at once, so what it prints during construction
        // is the whole trace; lib is replaced by the new library.
        testing::internal::CaptureStdout();
        lib = std::make_shared<DefaultAssetLibrary>(root());
        return testing::internal::GetCapturedStdout();
    }

    // Per-test folder made in SetUp and removed in TearDown.
    fs::path dir;
    // Time handed to the application's clock; these tests never advance it, so it stays 0.
    double now = 0;
};

// Four records: the configuration, the font pointed elsewhere, an image, and one whose path is the
// number 12.
TEST_F(LarkspurStartup, ManifestRecords) {
    write("manifest",
          manifest(R"([{"id":"assets/config.json","path":"assets/config.json","type":"TEXT"},)"
                   R"({"id":"assets/font.ttf","path":"elsewhere.ttf","type":"BINARY"},)"
                   R"({"id":"assets/s/car.png","path":"assets/s/car.png","type":"IMAGE"},)"
                   R"({"id":"n","path":12,"type":"TEXT"}])"));
    std::shared_ptr<DefaultAssetLibrary> lib;
    // None of these records produces a trace line, not even the numeric path or the font record.
    EXPECT_EQ(load(lib), "");
    EXPECT_EQ(lib->rootPath, root());
    EXPECT_EQ(lib->getPath("assets/config.json"), root() + "assets/config.json");
    EXPECT_EQ(lib->getType("assets/s/car.png"), display::AssetType::IMAGE);
    EXPECT_EQ(lib->getPath("n"), root() + "12"); // a path that is not text is taken as text
    // The font record is ignored: the font stays the one made by class.
    EXPECT_TRUE(lib->isClass("assets/font.ttf"));
    // A class-made asset has no file, so it has no path.
    EXPECT_EQ(lib->getPath("assets/font.ttf"), "");
    EXPECT_EQ(lib->getType("assets/font.ttf"), display::AssetType::FONT);
    EXPECT_EQ(lib->getFont("assets/font.ttf")->fontName, "DejaVu Sans");
}

// The library constructor never throws on a bad manifest: it traces a line naming
// DefaultAssetLibrary.cpp and keeps only the font.
TEST_F(LarkspurStartup, ManifestProblemsOnlyTrace) {
    struct Case {
        const char* what;
        bool present;
        std::string text;
        std::string trace; // empty: no trace line
    };
    const std::string rec =
        R"([{"id":"assets/config.json","path":"assets/config.json","type":"TEXT"}])";
    for (const Case& c : {
             Case{"missing", false, "", "Could not load asset manifest (bytes was null)"},
             Case{"empty", true, "", "Could not load asset manifest (bytes was null)"},
             Case{"version 2", true, manifest(rec, "2"), ""},
             Case{"not json", true, "{nope", "Could not load asset manifest ("},
             Case{"type not text", true, manifest(R"([{"id":"a","path":"a","type":5}])"),
                  "Could not load asset manifest ("},
             Case{"nested too deep", true,
                  manifest(R"([{"id":"assets/config.json","path":)" + std::string(100, '[') +
                           std::string(100, ']') + R"(,"type":"TEXT"}])"),
                  "Could not load asset manifest (the asset list nests arrays and objects more "
                  "than 64 levels deep)"},
         }) {
        // Removing the previous case's manifest means the "missing" case really has none; the
        // first case starts without one, since SetUp writes none.
        fs::remove(dir / "manifest");
        if (c.present)
            write("manifest", c.text);
        std::shared_ptr<DefaultAssetLibrary> lib;
        std::string out = load(lib);
        // Only the version 2 case expects silence: it is read and lists nothing.
        if (c.trace.empty()) {
            EXPECT_EQ(out, "") << c.what;
        } else {
            EXPECT_NE(out.find("DefaultAssetLibrary.cpp:"), std::string::npos)
                << c.what << ": " << out;
            EXPECT_NE(out.find(c.trace), std::string::npos) << c.what << ": " << out;
        }
        // Start-up goes on with what the library knows: the font only.
        EXPECT_FALSE(lib->exists("assets/config.json")) << c.what;
        EXPECT_TRUE(lib->exists("assets/font.ttf")) << c.what;
        // Clears the font registry so the next case's library starts from none.
        display::Font::clearRegistry();
    }
}

TEST_F(LarkspurStartup, ConfigurationSizesTheWindow) {
    write("manifest", manifest(gameRecords()));
    struct Case {
        std::string config;
        int w, h;
    };
    for (const Case& c :
         {Case{R"({"window":{"width":640,"height":480}})", 640, 480},
          Case{R"({"window":{"width":700.9,"height":300}, "x": 1})", 700, 300},
          // A missing or non-positive size keeps the opening one (800 x 600).
          Case{R"({"window":{"height":480}})", 800, 480}, Case{R"({"other":{}})", 800, 600},
          Case{R"({"window":{"width":-5,"height":0}})", 800, 600},
          Case{R"({"window":{"width":"wide","height":300}})", 800, 300}}) {
        // The manifest is written once; only the configuration changes between cases.
        write("assets/config.json", c.config);
        testing::internal::CaptureStdout();
        // Not wrapped in a try: any throw here fails the whole test.
        ApplicationMain::setUp(ApplicationMain::makeConfig(), {true, [this] { return now; }},
                               root());
        // The trace is discarded; capturing only keeps stdout quiet.
        testing::internal::GetCapturedStdout();
        auto stage = display::Lib::stagePtr();
        EXPECT_EQ(stage->stageWidth(), c.w) << c.config;
        EXPECT_EQ(stage->stageHeight(), c.h) << c.config;
        // The target size stays 1080 x 1920 whatever the window size.
        EXPECT_EQ(common::State::target_width, 1080);
        EXPECT_EQ(common::State::target_height, 1920);
        ApplicationMain::tearDown();
    }
}

// `count` arrays opened around `inner` and closed again.
std::string nested(size_t count, const std::string& inner = "1") {
    // nested(3) gives "[[[1]]]" and nested(2, "") gives "[[]]".
    return std::string(count, '[') + inner + std::string(count, ']');
}

// Unlike the library constructor, setUp turns manifest and configuration problems into a thrown
// error carrying a message; the trace is checked as well.
TEST_F(LarkspurStartup, BrokenInstallIsAnErrorNotAnEmptyWindow) {
    const std::string rec =
        R"([{"id":"assets/config.json","path":"assets/config.json","type":"TEXT"}])";
    const std::string tooDeep = "nests arrays and objects more than 64 levels deep";
    const std::string noConfig = "There is no text asset \"assets/config.json\"";
    struct Case {
        const char* what;
        std::string manifest; // "": no file, "/": a folder, " ": an empty file
        std::string config;   // "": no file
        std::string message;
        // An empty trace always matches, since find("") returns 0.
        std::string trace; // part of what start-up traced
    };
    // Copying or printing a deeply nested value would end the stack: such a
    // file is refused as it is read.
    const std::string deepRecords =
        R"([{"id":"assets/config.json","path":)" + nested(100000) + R"(,"type":"TEXT"}])";
    std::string deepManifest = manifest(rec);
    // The only "[]" in the text is the libraryArgs value, because the escaped records here contain
    // none, so about 100000 arrays open there; the reader refuses at level 65, before it reaches
    // what follows.
    deepManifest.insert(deepManifest.find("[]"), nested(100000, ""));
    // A manifest that cannot be read is named by its full path, followed by the reason after the
    // colon.
    const std::string noManifest = "Could not load asset manifest \"" + root() + "manifest\": ";
    // Cut in half, a manifest of 200 characters keeps 100, and the parser reports column 101.
    const std::string full = manifest(rec);
    for (const Case& c : {
             // A manifest that cannot be read is named with the reason, not the
             // configuration it would have listed.
             Case{"no manifest", "", "{}", noManifest + "No such file or directory",
                  "(bytes was null)"},
             Case{"manifest is a folder", "/", "{}", noManifest + "Is a directory",
                  "(bytes was null)"},
             Case{"empty manifest", " ", "{}", noManifest + "the file is empty",
                  "(bytes was null)"},
             Case{"manifest cut short", full.substr(0, full.size() / 2), "{}",
                  noManifest +
                      "the manifest is not valid JSON: [json.exception.parse_error.101] parse "
                      "error at line 1, column " +
                      std::to_string(full.size() / 2 + 1),
                  "Could not load asset manifest (the manifest is not valid JSON: "},
             Case{"record not an object", manifest("[1]"), "{}",
                  noManifest + "an asset record is not an object",
                  "Could not load asset manifest (an asset record is not an object)"},
             // A manifest of another version is read and lists nothing.
             Case{"manifest of version 2", manifest(rec, "2"), "{}", noConfig, ""},
             Case{"no config", manifest(rec), "", "Cannot read asset \"assets/config.json\"", ""},
             Case{"broken config", manifest(rec), "{\"window\":", "not valid JSON", ""},
             Case{"deep config", manifest(rec), "{\"window\":" + nested(100000) + "}",
                  "assets/config.json " + tooDeep, ""},
             // Refused for its nesting, the manifest names itself and why.
             Case{"deep manifest", deepManifest, "{}",
                  "Could not load asset manifest \"" + root() + "manifest\": the manifest " +
                      tooDeep,
                  "Could not load asset manifest (the manifest " + tooDeep + ")"},
             Case{"deep asset list", manifest(deepRecords), "{}",
                  "Could not load asset manifest \"" + root() + "manifest\": the asset list " +
                      tooDeep,
                  "Could not load asset manifest (the asset list " + tooDeep + ")"},
         }) {
        // remove_all, because the previous case may have left the manifest as a folder.
        fs::remove_all(dir / "manifest");
        fs::remove(dir / "assets" / "config.json");
        if (c.manifest == "/")
            fs::create_directory(dir / "manifest");
        else if (c.manifest == " ")
            write("manifest", "");
        else if (!c.manifest.empty())
            write("manifest", c.manifest);
        if (!c.config.empty())
            write("assets/config.json", c.config);
        std::string trace;
        // The trace is checked as well as the error because the library traces the problem before
        // setUp throws.
        std::string e = startUpError(&trace);
        EXPECT_NE(e.find(c.message), std::string::npos) << c.what << ": " << e;
        EXPECT_NE(trace.find(c.trace), std::string::npos) << c.what << ": " << trace;
    }
}

// Each case breaks one pattern file, expects setUp to throw an error naming it, and then puts the
// original text back.
TEST_F(LarkspurStartup, BadPatternIsAStartUpError) {
    write("manifest", manifest(gameRecords()));
    write("assets/config.json", R"({"window":{"width":540,"height":960}})");
    struct Case {
        const char* what;
        const char* file;    // under assets/patterns/
        std::string text;    // "": the file is missing
        std::string message; // part of the error
    };
    const std::string tooDeep = " nests arrays and objects more than 64 levels deep";
    std::string deepObject;
    // deepObject is 100000 nested objects {"a":{"a":...0}...}, used as an object's type.
    for (int i = 0; i < 100000; ++i)
        deepObject += "{\"a\":";
    deepObject += "0" + std::string(100000, '}');
    for (const Case& c : {
             Case{"cycle", "l1-2.json",
                  R"({"track":[{"id":0,"type":"curve","from":[0,0],"next":[1]},)"
                  R"({"id":1,"type":"curve","from":[0,-400],"next":[0]}]})",
                  "Pattern \"assets/patterns/l1-2.json\", record #"},
             Case{"not json", "start.json", "{\"track\": [", "assets/patterns/start.json"},
             Case{"missing", "l1-3.json", "", "assets/patterns/l1-3.json"},
             // Printed in the error, or copied when read, these would end the stack.
             Case{"deep successor", "l1-1.json",
                  R"({"track":[{"id":0,"type":"curve","from":[0,0],"next":[)" + nested(100000) +
                      "]}]}",
                  "Pattern \"assets/patterns/l1-1.json\"" + tooDeep},
             Case{"deep object type", "start.json",
                  R"({"track":[{"id":0,"type":"curve","from":[0,0],"next":[]}],)"
                  R"("objects":[{"type":)" +
                      deepObject + "}]}",
                  "Pattern \"assets/patterns/start.json\"" + tooDeep},
         }) {
        // The file's current text is kept so it can be restored after the case; a file that is
        // already missing reads as "".
        fs::path file = dir / "assets" / "patterns" / c.file;
        std::string good;
        {
            std::ifstream in(file, std::ios::binary);
            good.assign(std::istreambuf_iterator<char>(in), {});
        }
        // An empty text means the case deletes the file instead of writing it.
        if (!c.text.empty())
            write(std::string("assets/patterns/") + c.file, c.text);
        else
            fs::remove(file);
        std::string e = startUpError();
        EXPECT_NE(e.find(c.message), std::string::npos) << c.what << ": " << e;
        // Restoring before the next case means every case has exactly one broken file.
        write(std::string("assets/patterns/") + c.file, good);
    }
    // With every pattern back in place the game starts.
    EXPECT_EQ(startUpError(), "");
}

// An image met only when a game starts, or mid-game in a later pattern, would
// only end the handler that needs it ("Новая игра" doing nothing, a train left
// off the rails): the game checks them all before the menu, as the patterns.
TEST_F(LarkspurStartup, MissingImageIsAStartUpError) {
    write("manifest", manifest(gameRecords()));
    write("assets/config.json", R"({"window":{"width":540,"height":960}})");
    // Each image fails once while missing and once while holding GIF bytes, and each time the
    // error names that image with its full path and nothing else.
    for (const std::string image : kImages) {
        for (bool present : {false, true}) {
            SCOPED_TRACE(image + (present ? " not a PNG" : " missing"));
            std::string good;
            {
                std::ifstream in(dir / image, std::ios::binary);
                good.assign(std::istreambuf_iterator<char>(in), {});
            }
            if (present)
                write(image, "GIF89a");
            else
                fs::remove(dir / image);
            // Exact equality: the check stops at the first image that cannot be read.
            EXPECT_EQ(startUpError(), "Cannot read image \"" + root() + image + "\"");
            // The good bytes go back before the next image is tried.
            write(image, good);
        }
    }
    // With every image back in place, start-up succeeds.
    EXPECT_EQ(startUpError(), "");
}

TEST(LarkspurJson, NestingLimit) {
    using common::parseJson;
    // 64 levels are read, the 65th is refused, arrays and objects alike.
    nlohmann::json v = parseJson(nested(64, "7"));
    // Unwraps one array per pass; after 64 passes the value left must be the 7.
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(v.is_array());
        v = nlohmann::json(v[0]); // one level at a time: the copy stays shallow
    }
    EXPECT_EQ(v, 7);
    EXPECT_THROW(parseJson(nested(65)), common::JsonTooDeep);
    // Even passes wrap the value in an array and odd passes in an object: i = 0 gives [1], i = 1
    // gives {"k":[1]}, and 65 passes give 65 levels.
    std::string objects = "1";
    for (int i = 0; i < 65; ++i)
        objects = (i % 2 ? "{\"k\":" : "[") + objects + (i % 2 ? "}" : "]");
    EXPECT_THROW(parseJson(objects), common::JsonTooDeep);
    try {
        // A million levels are refused at level 65 instead of being read until the stack runs out.
        parseJson(nested(1000000));
        ADD_FAILURE() << "a million levels were read";
    } catch (const common::JsonTooDeep& e) {
        EXPECT_STREQ(e.what(), "nests arrays and objects more than 64 levels deep");
    }
    // Brackets inside text are text; broken text is still the reader's error.
    EXPECT_EQ(parseJson("[\"" + std::string(1000, '[') + "\"]")[0].get<std::string>().size(),
              1000u);
    // nested(65).substr(0, 60) is just 60 opening brackets: under the limit but unterminated, so
    // the parser's own parse_error comes out, not JsonTooDeep.
    EXPECT_THROW(parseJson(nested(65).substr(0, 60)), nlohmann::json::parse_error);
}

// makeConfig returns fixed project settings; the 800 x 600 window here is the opening size that a
// configuration may override.
TEST(LarkspurSettings, ProjectSettings) {
    app::Config c = ApplicationMain::makeConfig();
    EXPECT_EQ(c.build, "23");
    EXPECT_EQ(c.company, "Company Name");
    EXPECT_EQ(c.file, "game");
    EXPECT_EQ(c.fps, 30);
    EXPECT_EQ(c.name, "Larkspur");
    EXPECT_EQ(c.version, "1.0.0");
    ASSERT_EQ(c.windows.size(), 1u);
    const auto& w = c.windows[0];
    EXPECT_EQ(w.width, 800);
    EXPECT_EQ(w.height, 600);
    EXPECT_EQ(w.background, 0xFFFFFFu);
    EXPECT_TRUE(w.resizable);
    EXPECT_FALSE(w.fullscreen);
    EXPECT_EQ(w.title, "Larkspur");
    EXPECT_FALSE(w.x.has_value());
    EXPECT_FALSE(w.hidden.has_value());
}

} // namespace
