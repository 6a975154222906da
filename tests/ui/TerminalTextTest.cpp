/*
 * Checks how raw encoder output becomes lines of text, and how a percent figure and a window title
 * are drawn from it. Tables of named rows cover the cases that differ in input alone, while the
 * separate tests set small limits on columns, lines or characters and follow the effect on the
 * held text. TerminalText keeps state between calls: an unfinished sequence or character waits for
 * the next feed, finish closes what is open, and takeChanges reports what happened since it was
 * last called.
 */
#include <ui/ConsoleTitle.h>
#include <ui/TerminalText.h>

#include <RowName.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::console {
namespace {

using Lines = std::vector<std::string>;

// Includes the last line even when nothing has been written to it, so "one\r\ntwo\r\n" gives three
// lines, the third one empty.
Lines LinesOf(const TerminalText& text) {
    Lines lines;
    for (std::size_t i = 0; i < text.lineCount(); ++i) {
        lines.push_back(text.line(i));
    }
    return lines;
}

struct TextCase {
    std::string name;
    std::vector<std::string> writes; // fed one after the other, as reads from the terminal come
    Lines lines;
};

class TerminalTextShows : public testing::TestWithParam<TextCase> {};

TEST_P(TerminalTextShows, WhatATerminalWouldShow) {
    // One object takes all writes of a row, so a sequence or character split between two of them
    // must be carried over from one feed to the next.
    TerminalText text;
    for (const std::string& bytes : GetParam().writes) {
        text.feed(bytes);
    }
    EXPECT_EQ(LinesOf(text), GetParam().lines);
}

// In ShorterRewriteKeepsTheRest the return goes back to column 0 and "done" covers "enc:", leaving
// " 100%" behind it. A tab after "a" goes on to column 8, so seven spaces follow. Each byte of an
// overlong form or a surrogate gives its own U+FFFD. A \x escape swallows all hex digits after it,
// so a literal is broken off before a following "b" or "c". The control row passes its length, 6,
// because the text holds a zero byte.
INSTANTIATE_TEST_SUITE_P(
    Output, TerminalTextShows,
    testing::Values(
        TextCase{"LinesFromCarriageReturnAndLineFeed", {"one\r\ntwo\r\n"}, {"one", "two", ""}},
        TextCase{"ProgressRewrittenInPlace", {"\renc: 10% ", "\renc: 42% "}, {"enc: 42% "}},
        TextCase{"ShorterRewriteKeepsTheRest", {"enc: 100%\rdone"}, {"done 100%"}},
        TextCase{"BackspaceMovesBack", {"50%\b\b\b60%"}, {"60%"}},
        TextCase{"BackspaceStopsAtTheStart", {"\b\bab"}, {"ab"}}, TextCase{"TabToTheNextStop", {"a\tb"}, {"a       b"}},
        TextCase{"LineFeedAloneKeepsTheColumn", {"ab\ncd"}, {"ab", "  cd"}},
        TextCase{"ColoursDropped", {"\x1b[1;31mred\x1b[0m plain"}, {"red plain"}},
        TextCase{"CursorMovesAndClearsDropped", {"a\x1b[2J\x1b[10;20Hb\x1b[K"}, {"ab"}},
        TextCase{"TitleStringDropped", {"\x1b]0;pwned\x07ok \x1b]2;again\x1b\\done"}, {"ok done"}},
        TextCase{"SequenceSplitBetweenReads", {"x\x1b[3", "1my"}, {"xy"}},
        TextCase{"OtherControlsDropped", {std::string("a\0b\x07\x0e\x7f", 6) + "c"}, {"abc"}},
        TextCase{"Utf8SplitBetweenReads", {"caf\xc3", "\xa9 \xe2\x82", "\xac"}, {"caf\xc3\xa9 \xe2\x82\xac"}},
        TextCase{"Utf8OverwrittenByCharacter", {"\xc3\xa9t\xc3\xa9\rE"}, {"Et\xc3\xa9"}},
        TextCase{"BrokenUtf8BecomesOneMark", {"a\xc3(b\xff"}, {"a\xef\xbf\xbd(b\xef\xbf\xbd"}},
        // Nothing but a line feed ends a line: what a view would take as a break of its own shows as
        // U+FFFD, and an overlong form of a control is no control.
        TextCase{"ParagraphSeparatorInALine", {"ERROR: \xe2\x80\xa9important"}, {"ERROR: \xef\xbf\xbdimportant"}},
        TextCase{"LineSeparatorInALine",
                 {"a\xe2\x80\xa8"
                  "b"},
                 {"a\xef\xbf\xbd"
                  "b"}},
        TextCase{"FrameMarkInALine",
                 {"a\xef\xb7\x90"
                  "b"},
                 {"a\xef\xbf\xbd"
                  "b"}},
        TextCase{"OverlongLineFeed",
                 {"a\xc0\x8a"
                  "b"},
                 {"a\xef\xbf\xbd\xef\xbf\xbd"
                  "b"}},
        TextCase{"OverlongThreeByteLineFeed",
                 {"a\xe0\x80\x8a"
                  "b"},
                 {"a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
                  "b"}},
        TextCase{"Surrogate",
                 {"a\xed\xa0\x80"
                  "b"},
                 {"a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
                  "b"}},
        TextCase{"NextLineControlDropped",
                 {"a\xc2\x85"
                  "b"},
                 {"ab"}}),
    test::RowName{});

TEST(TerminalText, CutsALineThatHasNoEnd) {
    TerminalText text({.columns = 4});
    // With four columns "abcd" is kept and the rest is cut, tabs included. The return goes back to
    // the start and "12" covers "ab", which gives "12cd". The cut mark stays after the rewrite.
    text.feed("abcdefgh\t\tij\r12");
    // "next" fills the four columns exactly, so a line of just the permitted length gets no mark.
    text.feed("\r\nnext");
    ASSERT_EQ(text.lineCount(), 2U);
    EXPECT_EQ(text.line(0), "12cd" + std::string(TerminalText::CutMark));
    EXPECT_EQ(text.line(1), "next");
}

// An encoder that writes 10 MB without a line feed: the text stays one cut line, fed in the pieces the terminal
// gives.
TEST(TerminalText, TenMegabyteLine) {
    TerminalText text;
    const std::string piece(65536, 'x');
    // 160 pieces of 65536 bytes make 10,485,760 bytes.
    for (int i = 0; i < 160; ++i) {
        text.feed(piece);
    }
    text.finish("The encoder ended with status 3.");
    ASSERT_EQ(text.lineCount(), 2U);
    // The expected width is read from the default limits, so the test still holds when that
    // default changes.
    EXPECT_EQ(text.line(0), std::string(TerminalText::Limits{}.columns, 'x') + std::string(TerminalText::CutMark));
    EXPECT_EQ(text.line(1), "The encoder ended with status 3.");
}

TEST(TerminalText, KeepsNoMoreCharactersThanItMay) {
    TerminalText text({.characters = 10});
    // The three lines hold 13 characters against a limit of 10. The oldest line goes as a whole,
    // which leaves 8, and the count of dropped lines tells a view to remove one too.
    text.feed("12345\r\n67890\r\nabc");
    ASSERT_EQ(text.lineCount(), 2U);
    EXPECT_EQ(text.line(0), "67890");
    EXPECT_EQ(text.takeChanges().dropped, 1U);
}

struct FinishCase {
    std::string name;
    std::string output; // the encoder's last writes
    Lines lines;
};

class TerminalTextFinishes : public testing::TestWithParam<FinishCase> {};

TEST_P(TerminalTextFinishes, WithTheWholeStatusLine) {
    TerminalText text;
    text.feed(GetParam().output);
    // Whatever the output left open, finish must close it first. Otherwise the status line would
    // be swallowed as part of an escape sequence or a title string.
    text.finish("The encoder ended with status 3.");
    EXPECT_EQ(LinesOf(text), GetParam().lines);
}

// After a line feed the status takes the empty last line, so no blank line stands between. After
// progress text it starts a line of its own and the text stays. A string cut off by the end shows
// nothing, so in EscapeInAString the status is the sole line. Half a character becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Ends, TerminalTextFinishes,
    testing::Values(FinishCase{"AfterALineFeed", "done\r\n", {"done", "The encoder ended with status 3."}},
                    FinishCase{"AfterProgress", "\r42% ", {"42% ", "The encoder ended with status 3."}},
                    FinishCase{"UnterminatedOsc", "42%\x1b]0;title", {"42%", "The encoder ended with status 3."}},
                    FinishCase{"UnterminatedCsi", "42%\x1b[1;3", {"42%", "The encoder ended with status 3."}},
                    FinishCase{"LoneEscape", "42%\x1b", {"42%", "The encoder ended with status 3."}},
                    FinishCase{"EscapeInAString", "\x1bPdata\x1b", {"The encoder ended with status 3."}},
                    FinishCase{
                        "CharacterCutShort", "caf\xc3", {"caf\xef\xbf\xbd", "The encoder ended with status 3."}}),
    test::RowName{});

TEST(TerminalText, KeepsOnlyTheNewestLines) {
    TerminalText text({.lines = 3});
    // Five lines against a limit of three: "1" and "2" go, and the rest are numbered from 0 again.
    text.feed("1\r\n2\r\n3\r\n4\r\n5");
    ASSERT_EQ(text.lineCount(), 3U);
    EXPECT_EQ(text.line(0), "3");
    EXPECT_EQ(text.line(2), "5");
}

TEST(TerminalText, TellsWhichLinesChanged) {
    TerminalText text({.lines = 3});
    text.feed("one\r\ntwo");
    EXPECT_EQ(text.takeChanges().firstChanged, 0U);
    // Taking the changes resets them. With nothing new, firstChanged equals the line count, here
    // 2, so a loop from there to the end does nothing.
    EXPECT_EQ(text.takeChanges().firstChanged, 2U) << "nothing changed since";
    text.feed("\rTWO\r\nthree");
    EXPECT_EQ(text.takeChanges().firstChanged, 1U);
    text.feed("\r\nfour");
    const TerminalText::Changes scrolled = text.takeChanges();
    EXPECT_EQ(scrolled.dropped, 1U);
    // firstChanged counts in the numbering after the drop. ConsoleWindow::showText relies on this:
    // it removes the dropped lines first and then replaces from firstChanged.
    EXPECT_EQ(scrolled.firstChanged, 2U) << "\"three\" moved up to 1 unchanged, \"four\" is new";
}

struct PercentCase {
    std::string name;
    std::string text;
    std::optional<int> percent;
};

class PercentIn : public testing::TestWithParam<PercentCase> {};

TEST_P(PercentIn, TheEncodersOutput) {
    EXPECT_EQ(LastPercent(GetParam().text), GetParam().percent);
}

// A figure that does not count is skipped and the search goes on to the left, so "250% 12%" and
// "12% then -5%" both give 12. In "12,5%" the digit before the sign follows a comma, and in "1e3%"
// a letter, so neither is read as a small number. "100.0%" is still 100, but "100.5%" is above the
// range and gives none.
INSTANTIATE_TEST_SUITE_P(
    Texts, PercentIn,
    testing::Values(
        PercentCase{"BundledEncoder", "vantrel-l3enc: 42% ", 42},
        PercentCase{"TheLastOneCounts", "10% ... 20% ... 30%", 30}, PercentCase{"Hundred", "100%", 100},
        PercentCase{"Zero", "0%", 0}, PercentCase{"NotAPercentage", "1000%", std::nullopt},
        PercentCase{"AboveAHundred", "250% 12%", 12}, PercentCase{"SpaceBeforeTheSign", "42 %", std::nullopt},
        PercentCase{"NoFigure", "frame 312 of 1200", std::nullopt}, PercentCase{"SignAlone", "%", std::nullopt},
        PercentCase{"DecimalIsItsWholePart", "99.9%", 99}, PercentCase{"HundredWithZeroes", "100.0%", 100},
        PercentCase{"AboveAHundredByAFraction", "100.5%", std::nullopt}, PercentCase{"Negative", "-5%", std::nullopt},
        PercentCase{"Exponent", "1e3%", std::nullopt}, PercentCase{"DecimalComma", "12,5%", std::nullopt},
        PercentCase{"InBrackets", "[ 7%]", 7}, PercentCase{"AfterALetter", "x42%", std::nullopt},
        PercentCase{"EarlierFigureWhenTheLastIsNone", "12% then -5%", 12}),
    test::RowName{});

struct TitleCase {
    std::string name;
    RunState state;
    std::optional<int> percent;
    std::string output;
    std::string title;
};

class Title : public testing::TestWithParam<TitleCase> {};

TEST_P(Title, NamesTheOutputAndTheEncoder) {
    const TitleCase& row = GetParam();
    EXPECT_EQ(ConsoleTitle(row.state, row.percent, row.output, "L3ENC"), row.title);
}

// The Failed row carries a figure of 42 to show that a failure takes the place of the progress.
// Without an output path there is no file name and no dash, just the encoder's name.
INSTANTIATE_TEST_SUITE_P(
    States, Title,
    testing::Values(TitleCase{"BeforeAnyFigure", RunState::Running, std::nullopt, "/m/SONG.mp3", "SONG.mp3 - L3ENC"},
                    TitleCase{"WithProgress", RunState::Running, 42, "/m/SONG.mp3", "42% SONG.mp3 - L3ENC"},
                    TitleCase{"Failed", RunState::Failed, 42, "/m/SONG.mp3", "Failed: SONG.mp3 - L3ENC"},
                    TitleCase{"RelativeOutput", RunState::Running, 5, "SONG.mp3", "5% SONG.mp3 - L3ENC"},
                    TitleCase{"NoOutputNamed", RunState::Running, std::nullopt, "", "L3ENC"}),
    test::RowName{});

} // namespace
} // namespace vantrel::console
