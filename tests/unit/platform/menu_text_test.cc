/*
 * Checks how menu labels and shortcut strings become GTK underscore mnemonics and GDK key and
 * modifier pairs, with accel() unwrapping each successful parse and the rejection test reading the
 * bare optional.
 */
#include <gtest/gtest.h>

#include "shell/platform/gtk/menu_bar.h"

namespace orvel::platform::gtk {
namespace {

TEST(MnemonicLabel, AmpersandMarksTheMnemonic) {
  EXPECT_EQ(mnemonic_label("C&lose Window"), "C_lose Window");
  EXPECT_EQ(mnemonic_label("Select &All"), "Select _All");
  EXPECT_EQ(mnemonic_label("Undo"), "Undo");
}

// GTK reads a single underscore as the mnemonic mark, so a literal one must come out doubled. A
// lone ampersand at the end has no letter to mark and is dropped.
TEST(MnemonicLabel, DoubledAmpersandAndUnderscoreStayLiteral) {
  EXPECT_EQ(mnemonic_label("Smoke && &Mirrors"), "Smoke & _Mirrors");
  EXPECT_EQ(mnemonic_label("a_b"), "a__b");
  EXPECT_EQ(mnemonic_label("end&"), "end");
  EXPECT_EQ(mnemonic_label("沃恩&剪映"), "沃恩_剪映");
}

// A failed parse records a test failure and yields a default Accelerator, so the comparisons still
// run.
Accelerator accel(const char* text) {
  auto parsed = parse_accelerator(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(Accelerator{});
}

TEST(ParseAccelerator, CommandBecomesControl) {
  EXPECT_EQ(accel("Cmd+W").key, GDK_KEY_w);
  EXPECT_EQ(accel("Cmd+W").mods, GDK_CONTROL_MASK);
  EXPECT_EQ(accel("Shift+Cmd+Z").mods, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  EXPECT_EQ(accel("Shift+Cmd+Z").key, GDK_KEY_z);
  EXPECT_EQ(accel("CmdOrCtrl+Q").mods, GDK_CONTROL_MASK);
}

// Cmd already takes Control, so Ctrl beside it moves to Super and Ctrl+Cmd+F stays distinct from
// Cmd+F.
TEST(ParseAccelerator, OptionIsAltAndCtrlBesideCmdIsSuper) {
  EXPECT_EQ(accel("Option+Cmd+H").mods, GDK_CONTROL_MASK | GDK_MOD1_MASK);
  EXPECT_EQ(accel("Ctrl+Cmd+F").mods, GDK_CONTROL_MASK | GDK_SUPER_MASK);
  EXPECT_EQ(accel("Ctrl+F").mods, GDK_CONTROL_MASK);
}

TEST(ParseAccelerator, NamedAndPunctuationKeys) {
  EXPECT_EQ(accel("F11").key, GDK_KEY_F11);
  EXPECT_EQ(accel("Cmd+Plus").key, GDK_KEY_plus);
  // The second plus is the key, not a separator.
  EXPECT_EQ(accel("Cmd++").key, GDK_KEY_plus);
  EXPECT_EQ(accel("Cmd++").mods, GDK_CONTROL_MASK);
  EXPECT_EQ(accel("Esc").key, GDK_KEY_Escape);
  EXPECT_EQ(accel("Alt+PageDown").key, GDK_KEY_Page_Down);
}

TEST(ParseAccelerator, RejectsWhatItCannotRead) {
  EXPECT_FALSE(parse_accelerator("").has_value());
  EXPECT_FALSE(parse_accelerator("Cmd+NoSuchKey").has_value());
  EXPECT_FALSE(parse_accelerator("Hyper+A").has_value());
}

}  // namespace
}  // namespace orvel::platform::gtk
