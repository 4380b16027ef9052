/*
 * Drives the model pack's command handler from outside: a named invoke with a JSON or raw payload
 * goes in, and the replies it sends are collected and examined. The built-in pack's own manifest
 * supplies the expected digests and sizes, so the checks follow whatever pack is built in. The
 * blob index is state shared by the whole process and is built by the first read, so the order of
 * calls matters to the cost checks.
 */
#include "model_pack/commands.hpp"

#include <openssl/sha.h>

#include <gtest/gtest.h>

#include "model_pack/store.hpp"

namespace talmire::model_pack {
namespace {

using nlohmann::json;
using shell::ErrorReply;
using shell::Invoke;
using shell::JsonReply;
using shell::RawPayload;
using shell::RawReply;
using shell::Reply;

// Keeps the return value apart from the replies, so a test can tell a command that was not
// recognised from one that was taken but answered zero or several times.
struct Outcome {
  bool handled = false;
  std::vector<Reply> replies;
};

Outcome run(std::string name, shell::Payload payload) {
  Outcome outcome;
  // The responder holds `outcome` by reference, so the handler has to reply before run() returns;
  // the reference must not be relied on after that.
  Invoke invoke{std::move(name), std::move(payload), shell::Responder([&](Reply reply) {
                  outcome.replies.push_back(std::move(reply));
                })};
  outcome.handled = handle_command(invoke);
  return outcome;
}

std::string error_of(const Outcome& outcome) {
  EXPECT_TRUE(outcome.handled);
  // An odd outcome comes back as bracketed text, so the caller's EXPECT_EQ prints what happened.
  // Returning here also keeps front() below from being called on an empty vector.
  if (outcome.replies.size() != 1)
    return "<" + std::to_string(outcome.replies.size()) + " replies>";
  const auto* error = std::get_if<ErrorReply>(&outcome.replies.front());
  if (error == nullptr) return "<not an error reply>";
  return error->message;
}

std::string sha256_hex(std::span<const std::byte> bytes) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : digest) {
    // The high nibble goes first: 0xAF gives index 10, 'a', then index 15, 'f'.
    hex.push_back(kHex[byte >> 4]);
    hex.push_back(kHex[byte & 0xF]);
  }
  return hex;
}

TEST(PackCommands, OtherNamesAreLeftToTheShell) {
  // Near misses of the two real names: cut short, with a trailing space or newline, or in another
  // case.
  for (const char* name :
       {"", "model_pack", "model_pack_rea", "model_pack_read ", "MODEL_PACK_READ",
        "model_pack_Index", "plugin:app|exit", "model_pack_index\n"}) {
    SCOPED_TRACE(name);
    const Outcome outcome = run(name, json::object());
    EXPECT_FALSE(outcome.handled);
    EXPECT_TRUE(outcome.replies.empty());
  }
}

// Every answer is the one literal made once: the same bytes, never copied.
TEST(PackCommands, IndexRepliesTheManifestAsOneStringMadeOnce) {
  const std::string_view manifest = builtin_pack().manifest;
  ASSERT_FALSE(manifest.empty());
  std::optional<std::string_view> first;
  std::vector<shell::Payload> payloads;
  // The index command needs no arguments, so stray keys, a null and a raw payload must all get the
  // same answer as an empty object.
  payloads.emplace_back(json::object());
  payloads.emplace_back(json{{"digest", "x"}, {"n", 1}});
  payloads.emplace_back(json());
  payloads.emplace_back(RawPayload{});
  for (shell::Payload& payload : payloads) {
    const Outcome outcome = run("model_pack_index", std::move(payload));
    ASSERT_TRUE(outcome.handled);
    ASSERT_EQ(outcome.replies.size(), 1U);
    const auto* reply = std::get_if<JsonReply>(&outcome.replies.front());
    ASSERT_NE(reply, nullptr);
    EXPECT_TRUE(reply->text.empty());
    if (!first) first = reply->constant;
    // Addresses are compared, not text. `first` is kept after its Outcome is gone, so the constant
    // must not point into storage owned by the reply.
    EXPECT_EQ(reply->constant.data(), first->data());
    EXPECT_EQ(reply->constant.size(), first->size());
  }
  // The reply is a JSON string whose content is itself JSON text, hence two parses: this one
  // undoes the quoting, the later one reads the manifest.
  const json value = json::parse(*first);
  ASSERT_TRUE(value.is_string());
  EXPECT_EQ(value.get<std::string>(), manifest);
  const json parsed = json::parse(value.get<std::string>());
  EXPECT_TRUE(parsed.contains("files"));
  EXPECT_TRUE(parsed.contains("revision"));
  EXPECT_TRUE(parsed.contains("schema"));
}

TEST(PackCommands, ReadDecodesDigestWithFixedMessages) {
  const std::string prefix = "invalid args `digest` for command `model_pack_read`: ";
  const std::string missing = prefix + "command model_pack_read missing required key digest";
  struct Case {
    const char* payload;
    std::string message;
  };
  // The first five payloads have no `digest` key to find, because it is absent, spelled in another
  // case or the payload is no object. Then come values of the wrong type, each named in its
  // message. The last two are strings, so decoding succeeds and it is the lookup that fails, with
  // a message that has no prefix.
  const Case cases[] = {
      {R"({})", missing},
      {R"({"Digest":"abc"})", missing},
      {R"([])", missing},
      {R"(null)", missing},
      {R"("digest")", missing},
      {R"({"digest":null})", prefix + "invalid type: null, expected a string"},
      {R"({"digest":true})", prefix + "invalid type: boolean `true`, expected a string"},
      {R"({"digest":false})", prefix + "invalid type: boolean `false`, expected a string"},
      {R"({"digest":5})", prefix + "invalid type: integer `5`, expected a string"},
      {R"({"digest":-5})", prefix + "invalid type: integer `-5`, expected a string"},
      {R"({"digest":1.5})", prefix + "invalid type: floating point `1.5`, expected a string"},
      {R"({"digest":["a"]})", prefix + "invalid type: sequence, expected a string"},
      {R"({"digest":{"a":1}})", prefix + "invalid type: map, expected a string"},
      {R"({"digest":""})", "Model asset unavailable"},
      {R"({"digest":"not a digest"})", "Model asset unavailable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    EXPECT_EQ(error_of(run("model_pack_read", json::parse(c.payload))), c.message);
  }
  // A raw payload has no keys to search, so it gets a message of its own instead of the one for a
  // missing key.
  EXPECT_EQ(error_of(run("model_pack_read", RawPayload{})),
            prefix +
                "command model_pack_read expected a value for key digest but the IPC call used a "
                "bytes payload");
}

TEST(PackCommands, ReadRepliesTheFileBytes) {
  const json manifest = json::parse(builtin_pack().manifest);
  const auto& files = manifest.at("files");
  ASSERT_FALSE(files.empty());
  // The first, the last and one in the middle of the manifest.
  std::vector<json> picks{files.begin().value(), std::prev(files.end()).value(),
                          std::next(files.begin(), static_cast<long>(files.size() / 2)).value()};
  for (const json& file : picks) {
    const std::string digest = file.at("sha256");
    SCOPED_TRACE(digest);
    // The extra keys must be ignored; in particular a `size` of 1 must not limit the bytes
    // returned.
    const Outcome outcome =
        run("model_pack_read", json{{"digest", digest}, {"extra", {1, 2}}, {"size", 1}});
    ASSERT_TRUE(outcome.handled);
    ASSERT_EQ(outcome.replies.size(), 1U);
    const auto* reply = std::get_if<RawReply>(&outcome.replies.front());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->bytes.size(), file.at("size").get<std::size_t>());
    // Hashing the reply ties its bytes to the digest that asked for them, which the size alone
    // would not do.
    EXPECT_EQ(sha256_hex(reply->bytes.view()), digest);

    // The lookup is case-sensitive. This relies on the digest holding at least one letter from a
    // to f, since an all-digit one would not change.
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(error_of(run("model_pack_read", json{{"digest", upper}})), "Model asset unavailable");
  }
}

// What a call costs before it runs, from the pack alone: the index nothing,
// a read its recorded size once the blob index is built, and unknown before
// (the first read builds it) or for another name.
TEST(PackCommands, CostsComeFromThePackAlone) {
  const json manifest = json::parse(builtin_pack().manifest);
  const json& file = manifest.at("files").begin().value();
  const std::string digest = file.at("sha256");
  const shell::Payload read_one = json{{"digest", digest}};
  // In a fresh process (as a death test runs), before any read.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 0 only when the cost is nullopt; a cost of 0 is still a value and would
  // exit with 1. The threadsafe style runs the test binary anew for the child, so an index already
  // built by another test in this process is not inherited.
  EXPECT_EXIT(std::exit(command_cost("model_pack_read", read_one) ? 1 : 0),
              ::testing::ExitedWithCode(0), "");
  static_cast<void>(run("model_pack_read", json{{"digest", digest}}));  // builds INDEX
  struct Case {
    const char* name;
    json payload;
    std::optional<std::size_t> cost;
  };
  // Zero and nullopt mean different things here: a read that will end in an error has the known
  // cost 0, while nullopt is left for a name that is no pack command.
  const Case cases[] = {
      {"model_pack_index", json::object(), 0},
      {"model_pack_index", json{{"digest", digest}}, 0},
      {"model_pack_read", json{{"digest", digest}}, file.at("size").get<std::size_t>()},
      {"model_pack_read", json{{"digest", "not a digest"}}, 0},
      {"model_pack_read", json{{"digest", 5}}, 0},
      {"model_pack_read", json::array(), 0},
      {"other", json::object(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.payload.dump());
    EXPECT_EQ(command_cost(c.name, shell::JsonValue(c.payload)), c.cost);
  }
  EXPECT_EQ(command_cost("model_pack_read", RawPayload{}), 0U);
}

}  // namespace
}  // namespace talmire::model_pack
