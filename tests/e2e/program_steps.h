// Steps every end-to-end test of the program takes: starting it up to the menu or the form,
// typing a fresh key into the KEY field and a value into another field.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/tmux_session.h"

namespace phonedb::e2e {

inline constexpr char kMenuPrompt[] = "TYPE A '1','2' OR '3'>";

// Starts the program and waits for the menu; `shift` rows are lost at the top of a short
// terminal.
inline void StartAtMenu(TmuxSession& session, int shift = 0) {
  ASSERT_TRUE(session.Start()) << session.Error();
  ASSERT_TRUE(session.WaitForTextAt(16 - shift, 29, kMenuPrompt)) << session.Capture().Dump();
}

// Starts the program and opens the entry form with menu choice 1.
inline void StartAtForm(TmuxSession& session) {
  ASSERT_NO_FATAL_FAILURE(StartAtMenu(session));
  session.Type("1");
  ASSERT_TRUE(session.WaitForTextAt(3, 55, "New record")) << session.Capture().Dump();
}

// With the cursor in KEY: Up goes to its position 1, ten deletes blank it, then `key` is
// typed.
inline void RetypeKey(TmuxSession& session, const std::string& key) {
  session.Press({"Up"});
  session.Press(std::vector<std::string>(10, "DC"));
  session.Type(key);
}

// With the cursor in KEY: moves down `fields` fields, types `text` there (nothing when it is
// empty) and goes back up to KEY.
inline void TypeInto(TmuxSession& session, int fields, const std::string& text) {
  if (text.empty()) return;
  session.Press(std::vector<std::string>(static_cast<size_t>(fields), "Down"));
  session.Type(text);
  session.Press(std::vector<std::string>(static_cast<size_t>(fields), "Up"));
}

}  // namespace phonedb::e2e
