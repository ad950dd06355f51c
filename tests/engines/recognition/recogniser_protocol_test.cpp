#include <gtest/gtest.h>
#include <json/json.h>

#include "recognition/recogniser_protocol.h"

namespace {

using namespace recognition;

TEST(RecogniserProtocol, RequestsAreOneLineOfJsonWhateverThePathHolds) {
    const std::filesystem::path odd = "/tmp/a \"quoted\"\nname\\.pgm";
    for (const auto& request : {page_request(odd, 0.5), probe_request(odd, 0.25, 6)}) {
        EXPECT_EQ(request.find('\n'), std::string::npos) << request;
        Json::Value value;
        ASSERT_TRUE(Json::Reader().parse(request, value)) << request;
        EXPECT_EQ((value.isMember("image") ? value["image"] : value["probe"]).asString(),
                  odd.string());
    }
}

TEST(RecogniserProtocol, ReadyLine) {
    std::string error;
    EXPECT_TRUE(read_ready(R"({"ready":true})", error));
    EXPECT_FALSE(read_ready(R"({"error":"cannot load the models: no file"})", error));
    EXPECT_NE(error.find("cannot load the models"), std::string::npos) << error;
    for (const char* wrong : {"", "ready", R"({"ready":false})", "[true]", R"({"ready":1})"})
        EXPECT_FALSE(read_ready(wrong, error)) << wrong;
}

TEST(RecogniserProtocol, PageReplyGivesLinesWithBoxesClampedToThePage) {
    const auto result =
        read_page_reply(R"({"width":100,"height":50,"lines":[)"
                        R"({"text":"第一行 one","box":[10,5,90,20],"confidence":0.97},)"
                        R"({"text":"edge","box":[-4,30,140,70.6],"confidence":3}]})");
    ASSERT_TRUE(result) << result.error();
    const auto& page = result.value();
    EXPECT_EQ(page.width, 100);
    EXPECT_EQ(page.height, 50);
    EXPECT_EQ(page.engine, Engine::ppocr);
    ASSERT_EQ(page.lines.size(), 2u);
    EXPECT_EQ(page.lines[0].text, "第一行 one");
    EXPECT_EQ(page.lines[0].left, 10);
    EXPECT_EQ(page.lines[0].bottom, 20);
    EXPECT_FLOAT_EQ(page.lines[0].confidence, 0.97f);
    EXPECT_EQ(page.lines[1].left, 0);
    EXPECT_EQ(page.lines[1].right, 100);
    EXPECT_EQ(page.lines[1].bottom, 50);
    EXPECT_FLOAT_EQ(page.lines[1].confidence, 1.0f);
}

TEST(RecogniserProtocol, BadPageRepliesAreFailuresOfTheEngine) {
    const struct {
        const char* name;
        const char* reply;
        const char* says;
    } cases[] = {
        {"the recogniser's error", R"({"error":"not a binary PGM file"})", "not a binary PGM"},
        {"not JSON", "Segmentation fault", "cannot be read"},
        {"cut short", R"({"width":100,"height":50,"lines":[{"text":"a")", "cannot be read"},
        {"no lines", R"({"width":100,"height":50})", "cannot be read"},
        {"box of three", R"({"width":9,"height":9,"lines":[{"text":"a","box":[1,2,3]}]})",
         "malformed"},
        {"text not a string", R"({"width":9,"height":9,"lines":[{"text":5,"box":[1,2,3,4]}]})",
         "malformed"},
        {"box of words", R"({"width":9,"height":9,"lines":[{"text":"a","box":["1",2,3,4]}]})",
         "malformed"},
    };
    for (const auto& c : cases) {
        const auto result = read_page_reply(c.reply);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.failure().kind, FailureKind::engine_failed) << c.name;
        EXPECT_NE(result.error().find(c.says), std::string::npos)
            << c.name << ": " << result.error();
    }
}

TEST(RecogniserProtocol, ProbeReply) {
    std::string error;
    EXPECT_EQ(read_probe_reply(R"({"text":"城市\nRivers","found":9})", error), "城市\nRivers");
    EXPECT_FALSE(read_probe_reply(R"({"found":9})", error));
    EXPECT_FALSE(read_probe_reply(R"({"error":"gone"})", error));
    EXPECT_NE(error.find("gone"), std::string::npos);
}

} // namespace
