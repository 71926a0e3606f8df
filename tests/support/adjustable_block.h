// Checks that a group of adjustables stands together in the registration order, the order adjust.ini
// is written in, wherever each one's code lives.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/adjust.h"

namespace adjustable_block {
// The names of every registered adjustable, oldest first.
inline std::vector<std::string> registeredNames() {
  // The list's newest entry is its head: walk from the oldest to get the registration order.
  Adjustable* last = gAdjustables;
  while (last && last->next) last = last->next;
  std::vector<std::string> registered;
  for (Adjustable* a = last; a; a = a->prev) registered.emplace_back(a->name);
  return registered;
}

// Expects names[0 .. count) registered one after another, in that order.
inline void expectRegisteredBlock(const char* const* names, size_t count) {
  const std::vector<std::string> registered = registeredNames();
  size_t first = registered.size();
  for (size_t i = 0; i < registered.size(); ++i)
    if (registered[i] == names[0]) first = i;
  ASSERT_LT(first, registered.size()) << names[0] << " is not registered";
  ASSERT_LE(first + count, registered.size());
  for (size_t k = 0; k < count; ++k) EXPECT_EQ(registered[first + k], names[k]) << "position " << k;
}
}  // namespace adjustable_block
