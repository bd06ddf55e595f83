/*
 * Checks the order in which an event calls its handlers and what happens when handlers raise,
 * subscribe or unsubscribe during a raise. Handlers are lambdas or an object paired with a method,
 * and that pair is also the key for removal. They append to a shared log, whose order is compared
 * with the expected calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Event.h"

using namespace engine;

namespace {

// Only RemoveSelf uses the event pointer, so listeners that merely log leave it null.
struct Listener {
  std::vector<std::string>* log;
  std::string name;
  Event<int, int>* event = nullptr;
  void OnChange(int now, int before) { log->push_back(name + ":" + std::to_string(now) + "<" + std::to_string(before)); }
  void RemoveSelf(int, int) {
    log->push_back(name + ":removes itself");
    event->Unsubscribe(this, &Listener::RemoveSelf);
  }
};

TEST(EventTest, SubscribersRunInOrderAndUnsubscribeByOwnerAndMethod) {
  std::vector<std::string> log;
  Event<int, int> e;
  Listener a{&log, "a"}, b{&log, "b"};
  e.Subscribe(&a, &Listener::OnChange);
  e.Subscribe(&b, &Listener::OnChange);
  e.Raise(2, 1);
  e.Unsubscribe(&a, &Listener::OnChange);
  e.Raise(3, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"a:2<1", "b:2<1", "b:3<2"}));
}

TEST(EventTest, NestedRaiseReachesEveryoneBeforeTheOuterGoesOn) {
  // Like a state change raised from inside a state-change handler.
  std::vector<std::string> log;
  Event<int, int> e;
  int state = 1;
  auto set = [&](int v) {
    int old = state;
    if (v == old) return;
    state = v;
    e.Raise(v, old);
  };
  e.Subscribe([&](int now, int before) {
    log.push_back("first " + std::to_string(now) + "<" + std::to_string(before));
    // The inner raise runs to its end before the outer one reaches the second handler. That
    // handler thus hears 2<3 first and 3<1 last, although state is already 2 by then.
    if (now == 3) set(2);  // fails at once, back to 2
  });
  e.Subscribe([&](int now, int before) { log.push_back("second " + std::to_string(now) + "<" + std::to_string(before)); });
  set(3);
  EXPECT_EQ(log, (std::vector<std::string>{"first 3<1", "first 2<3", "second 2<3", "second 3<1"}));
}

TEST(EventTest, ChangesDuringARaiseApplyFromTheNextRaise) {
  std::vector<std::string> log;
  Event<int, int> e;
  Listener self{&log, "self", &e};
  Listener late{&log, "late"};
  Listener victim{&log, "victim"};
  e.Subscribe(&self, &Listener::RemoveSelf);
  // Additions and removals differ here: late is first called in the next raise, but victim is
  // skipped in the current one because its turn had not come. The second raise subscribes late
  // again, yet it still logs once, as that addition waits too.
  e.Subscribe([&](int, int) {
    log.push_back("adder");
    e.Subscribe(&late, &Listener::OnChange);
    e.Unsubscribe(&victim, &Listener::OnChange);
  });
  e.Subscribe(&victim, &Listener::OnChange);
  e.Raise(1, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"self:removes itself", "adder"}));
  log.clear();
  e.Raise(2, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"adder", "late:2<1"}));
}

TEST(EventTest, StartsHoldingOneEmptyHandler) {
  auto e = Event<bool>::WithEmptyHandler();
  EXPECT_EQ(e.Count(), 1);
  e.Raise(true);  // nothing to check but that it is harmless
}

}  // namespace
