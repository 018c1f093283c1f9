/*
 * Calls a Shell directly, with no window or server, and checks which commands reach a plugin or
 * the handler and with what texts the others are refused. Small plugins that echo their arguments
 * stand behind it, so a result shows who answered. The event test follows subscriptions from
 * listen through emit to unlisten and detach, counting what each page has received after each
 * step. The last tests cover the text exchanged with a page: parse_page_call on the way in and
 * page_json_text on the way out.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "shell/plugins/os_plugin.hh"
#include "shell/shell.hh"

namespace zelvora::shell {
namespace {

// A plugin that knows one command and answers its arguments back.
class EchoSql final : public Plugin {
 public:
  std::string_view name() const override { return "sql"; }
  // nullopt says that the plugin doesn't know the command, which the shell turns into "not found".
  // An error inside the Result would instead be the command's own failure.
  std::optional<Result<Json>> call(std::string_view command, const Json& args, const Caller&) override {
    if (command != "select") return std::nullopt;
    return Result<Json>(args);
  }
};

std::unique_ptr<Shell> make_shell() {
  ShellParts parts;
  parts.plugins.push_back(std::make_unique<EchoSql>());
  // Returning false leaves the name unanswered, while true means `answer` is filled in, be it with
  // a value or an error.
  parts.handler = [](std::string_view name, const Json& args, CommandContext&,
                     std::optional<Result<Json>>& answer) {
    if (name != "print_raw") return false;
    answer.emplace(args.contains("printerName") ? Result<Json>(Json(nullptr)) : Result<Json>(fail("no printer")));
    return true;
  };
  return std::make_unique<Shell>(std::move(parts));
}

TEST(ShellCore, RoutesAndRefusesWithItsTexts) {
  auto shell = make_shell();
  // Two refusals look alike but differ: "load" passes the ACL and is unknown to the plugin, while
  // "drop_everything" is stopped by the ACL. Without a bar, "plugin:sql" is looked up as a plain
  // command. Names match exactly, so a capital letter or a leading space makes another name.
  struct Case {
    const char* name;
    const char* error;  // nullptr: answers
  } cases[] = {
      {"plugin:sql|select", nullptr},
      {"plugin:sql|load", "Command plugin:sql|load not found"},
      {"plugin:sql|drop_everything", "Command plugin:sql|drop_everything not allowed by ACL"},
      {"plugin:os|platform", "Command plugin:os|platform not allowed by ACL"},
      {"plugin:nearpay|status", "plugin nearpay not found"},
      {"plugin:http|fetch", "plugin http not found"},
      {"plugin:sql", "Command plugin:sql not found"},
      {"print_raw", nullptr},
      {"Print_raw", "Command Print_raw not found"},
      {" print_raw", "Command  print_raw not found"},
  };
  for (const auto& c : cases) {
    auto result = shell->call(Caller{}, c.name, Json{{"printerName", "p"}});
    if (c.error) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), c.error);
    } else {
      EXPECT_TRUE(result) << c.name << ": " << result.error();
    }
  }
  // Without printerName the handler itself fails, and its text comes through unchanged.
  EXPECT_EQ(shell->call(Caller{}, "print_raw", Json::object()).error(), "no printer");
  // The same command is allowed for the default caller, so here it is the window label that is
  // refused. In the next check the label is "main" and the false flag alone causes the refusal.
  EXPECT_EQ(shell->call(Caller{"other", ""}, "plugin:sql|select", Json::object()).error(),
            "Command plugin:sql|select not allowed by ACL");
  EXPECT_EQ(shell->call(Caller{"main", "", false}, "plugin:event|listen", Json::object()).error(),
            "Command plugin:event|listen not allowed by ACL");
}

// A plugin that answers "select" at once as well, with a mark to tell the two apart.
class QuickSql final : public Plugin {
 public:
  std::string_view name() const override { return "sql"; }
  std::optional<Result<Json>> call(std::string_view command, const Json& args, const Caller&) override {
    if (command != "select" && command != "execute") return std::nullopt;
    return Result<Json>(args);
  }
  // Offers a quick answer for "select" only. "execute" works through call() but is declined here.
  std::optional<Json> answer_at_once(std::string_view command, const Json& args, const Caller&) override {
    if (command != "select") return std::nullopt;
    return Json{{"at_once", args}};
  }
};

TEST(ShellCore, AnswersAtOnceOnlyWhatACallWouldBeAllowedToRun) {
  ShellParts parts;
  parts.plugins.push_back(std::make_unique<QuickSql>());
  // Accepts any name at all. A plain command that still gets no quick answer below shows that
  // answer_at_once doesn't fall through to the handler.
  parts.handler = [](std::string_view, const Json&, CommandContext&, std::optional<Result<Json>>& answer) {
    answer.emplace(Json("handled"));
    return true;
  };
  Shell shell(std::move(parts));
  const Json args = {{"q", 1}};
  EXPECT_EQ(shell.answer_at_once(Caller{}, "plugin:sql|select", args), (Json{{"at_once", args}}));
  Caller other_page{"main", "", false};
  Caller other_window{"other", ""};
  std::stop_source gone;
  Caller left{"main", ""};
  // The stop is requested before the token is used, so this caller has already left although its
  // window and page would be allowed.
  left.gone = gone.get_token();
  gone.request_stop();
  for (const Caller* who : {&other_page, &other_window, &left}) {
    EXPECT_EQ(shell.answer_at_once(*who, "plugin:sql|select", args), std::nullopt) << who->window_label;
  }
  // Each name lacks a quick answer for its own reason: the plugin declines "execute", others are
  // unknown, not permitted or have no plugin, and the last two are plain commands.
  for (const char* name : {"plugin:sql|execute", "plugin:sql|drop", "plugin:sql", "plugin:nearpay|status",
                           "plugin:os|platform", "print_raw", "select"}) {
    EXPECT_EQ(shell.answer_at_once(Caller{}, name, args), std::nullopt) << name;
  }
}

TEST(ShellCore, EventsReachEveryLiveSubscriptionUntilUnlisten) {
  auto shell = make_shell();
  std::vector<std::pair<std::int64_t, Json>> page_a, page_b;
  std::vector<std::string> observed;
  // The ticket is kept because detach_page needs it along with the page's name.
  auto ticket_a = shell->events().attach_page("a", [&](std::int64_t h, const Json& e) { page_a.emplace_back(h, e); });
  shell->events().attach_page("b", [&](std::int64_t h, const Json& e) { page_b.emplace_back(h, e); });
  auto watcher = shell->events().observe([&](std::string_view event, const Json&) { observed.emplace_back(event); });

  // The value a listen call returns is the subscription's id. It later appears as "id" in
  // delivered events and is passed as eventId to unlisten.
  auto listen = [&](const char* page, int handler) {
    return shell->call(Caller{"main", page}, "plugin:event|listen",
                       Json{{"event", "softphone://call-ended"}, {"target", {{"kind", "Any"}}}, {"handler", handler}});
  };
  auto first = listen("a", 7);
  auto second = listen("a", 8);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(listen("b", 1));
  shell->app().emit("softphone://call-ended", Json{{"call_id", 1}});
  // Page a listens twice, with handlers 7 and 8, so one emit is delivered to it twice and to page
  // b once.
  ASSERT_EQ(page_a.size(), 2u);
  EXPECT_EQ(page_a[0].first, 7);
  EXPECT_EQ(page_a[0].second, (Json{{"event", "softphone://call-ended"}, {"id", *first}, {"payload", {{"call_id", 1}}}}));

  // Only the first subscription goes; handler 8 on the same page and for the same event stays.
  EXPECT_EQ(*shell->call(Caller{"main", "a"}, "plugin:event|unlisten",
                         Json{{"event", "softphone://call-ended"}, {"eventId", *first}}),
            Json(nullptr));
  // An emit sent as a page's call reaches the same listeners as one from the app. Page a goes from
  // 2 to 3 through handler 8, and page b from 1 to 2.
  ASSERT_TRUE(shell->call(Caller{"main", "a"}, "plugin:event|emit",
                          Json{{"event", "softphone://call-ended"}, {"payload", 2}}));
  EXPECT_EQ(page_a.size(), 3u);
  EXPECT_EQ(page_a[2].first, 8);
  EXPECT_EQ(page_b.size(), 2u);

  // Detaching drops the page's remaining subscription, and the observer stops as well. The next
  // emit therefore reaches page b alone: a stays at 3, b rises to 3 and the observer stays at 2.
  shell->events().detach_page("a", ticket_a);
  shell->events().stop_observing(watcher);
  shell->app().emit("softphone://call-ended", Json(nullptr));
  EXPECT_EQ(page_a.size(), 3u);
  EXPECT_EQ(page_b.size(), 3u);
  EXPECT_EQ(observed.size(), 2u);
  EXPECT_EQ(shell->events().subscription_count(), 1u);
  EXPECT_EQ(shell->call(Caller{}, "plugin:event|emit", Json{{"event", "bad name!"}}).error(),
            "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
}

// The platform name reaches the page once, in the shell's interface, from the OS plugin.
TEST(ShellCore, PageScriptPublishesThePlatformOnce) {
  ShellParts parts;
  parts.plugins.push_back(make_os_plugin());
  Shell shell(std::move(parts));
  const std::string name(os_platform_name());
  for (auto transport : {PageTransport::window, PageTransport::loopback}) {
    std::string script = shell.page_script(transport);
    EXPECT_NE(script.find(R"("platform":")" + name + '"'), std::string::npos);
    std::size_t count = 0;
    // Searching on from the next character finds overlapping matches too, so no second occurrence
    // of the name is missed.
    for (auto at = script.find(name); at != std::string::npos; at = script.find(name, at + 1)) ++count;
    EXPECT_EQ(count, 1u);
  }
}

}  // namespace
}  // namespace zelvora::shell

namespace zelvora::shell {
namespace {

TEST(PageMessages, RefuseNestingNoCallNeedsBeforeReadingIt) {
  // 90,000 open brackets would exhaust the stack of a reader that recurses once per level, so the
  // depth has to be judged before parsing.
  const std::string deep = R"({"cmd":"x","args":{"a":)" + std::string(90'000, '[') + std::string(90'000, ']') + "}}";
  auto refused = parse_page_call(deep);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the message is nested deeper than 64 levels");
  // Brackets inside texts are no nesting; 64 levels are still a call.
  const std::string in_text = R"({"cmd":"x","args":{"q":")" + std::string(1000, '[') + R"("}})";
  EXPECT_TRUE(parse_page_call(in_text));
  // The outer object is a level itself: 63 arrays inside it make 64, which passes, and 64 arrays
  // make 65, which doesn't.
  const std::string at_limit = R"({"cmd":"x","args":)" + std::string(63, '[') + std::string(63, ']') + "}";
  EXPECT_TRUE(parse_page_call(at_limit));
  EXPECT_FALSE(parse_page_call(R"({"cmd":"x","args":)" + std::string(64, '[') + std::string(64, ']') + "}"));

  // Nothing at all, a message that isn't an object, a command that isn't a text, and a missing
  // command.
  for (const char* bad : {"", "[]", R"({"cmd":1})", R"({"args":{}})"}) {
    auto call = parse_page_call(bad);
    ASSERT_FALSE(call) << bad;
  }
  EXPECT_EQ(parse_page_call("{").error(), "the message is not JSON");
  // A null for the arguments is read as an empty object, so commands don't have to tell the two
  // apart.
  EXPECT_EQ(parse_page_call(R"({"cmd":"x","args":null})")->args, Json::object());
}

TEST(PageMessages, WriteBinaryValuesAsByteArrays) {
  Json row = Json::object();
  // The values sit on both sides of each change in digit count: 9 and 10, 99 and 100, and the two
  // ends of a byte.
  row["picture"] = Json::binary({0, 9, 10, 99, 100, 255});
  row["empty"] = Json::binary({});
  // Each of the two invalid bytes becomes a replacement character of its own, and the valid text
  // after them is kept.
  row["name"] = "\xff\xfe شاي";
  EXPECT_EQ(page_json_text(Json::array({row, 1.5, nullptr, true})),
            R"([{"picture":[0,9,10,99,100,255],"empty":[],"name":"�� شاي"},1.5,null,true])");
}

// The answer's text is Json::dump's, invalid UTF-8 replaced, whether a value is written by the
// page's own writer (plain texts, whole numbers) or by the serializer (everything else).
TEST(PageMessages, WriteTheTextJsonDumpWrites) {
  Json row = Json::object();
  for (const char* key : {"", "plain", "with \"quote\"", "back\\slash", "tab\there", "\x01\x1f",
                          "\x7f", "شاي", "bad \xff", "slash/"}) {
    // Using each text as key and as value puts it through the escaping of both places.
    row[key] = key;
  }
  // Covers the ends of the integer ranges, negative zero and long exponents, nested containers,
  // and a UTF-8 sequence cut short. The text with a NUL is given its length of 10, since it would
  // otherwise stop after three letters.
  const Json values = Json::array(
      {row, Json::object(), Json::array(), 0, -1, std::numeric_limits<std::int64_t>::min(),
       std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::uint64_t>::max(),
       1.0, -0.0, 0.1, 1e300, 2.5e-8, true, false, nullptr,
       Json::array({Json::array({"nested", Json{{"k", "v\n"}}})}),
       std::string("nul\0inside", 10), "\xe2\x82", "emoji \xf0\x9f\x98\x80"});
  for (const Json& value : values) {
    // The failure message dumps in pure ASCII, so control and non-Latin characters can be told
    // apart in it.
    EXPECT_EQ(page_json_text(value), value.dump(-1, ' ', false, Json::error_handler_t::replace))
        << value.dump(-1, ' ', true, Json::error_handler_t::replace);
  }
  // The two extra arguments are put around the JSON as they are, without escaping.
  EXPECT_EQ(page_json_text(values, "<", ">"),
            "<" + values.dump(-1, ' ', false, Json::error_handler_t::replace) + ">");
}

}  // namespace
}  // namespace zelvora::shell
