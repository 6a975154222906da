/*
 * Checks how dropped or pasted text is read as a list of URIs: SingleLocalPath has to give the one
 * local path a list names, or none, and WrittenAsUris has to tell a URI list from ordinary text.
 * Three tables feed the same DroppedList test, for the shape of the list, the host and the
 * escapes. A fourth feeds PlainText. The two functions answer different questions, so a text can
 * count as URIs and still yield no path.
 */
#include <core/UriList.h>

#include <RowName.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel {
namespace {

using namespace std::string_literals;

// In lower case, so that the rows with "Melody" show that the host is compared without regard to
// case.
const std::string ThisHost = "melody";

struct ListCase {
    const char* name;
    std::string list;
    // No value differs from an empty path: the comparison in the test would fail if an empty text
    // came back for a refused list.
    std::optional<std::string> path; // none: the list offers no local file to take
    // Rows that leave this out run as on the machine "melody"; a row can give its own name to test
    // another case.
    std::string thisHost = ThisHost;
};

class DroppedList : public testing::TestWithParam<ListCase> {};

TEST_P(DroppedList, NamesOneLocalPathOrNone) {
    EXPECT_EQ(SingleLocalPath(GetParam().list, GetParam().thisHost), GetParam().path);
}

// Both "\r\n" and "\n" end a line, but "\r" alone does not, so the last row is a single entry and
// is refused. Comments and blank lines do not count as entries, while a repeated file does: the
// same URI twice is two entries and gives none. The s suffix keeps the closing NUL in the text,
// where a plain literal would end before it.
INSTANTIATE_TEST_SUITE_P(
    Lists, DroppedList,
    testing::Values(ListCase{"FileManagerCrlf", "file:///home/me/Music/tone20.wav\r\n", "/home/me/Music/tone20.wav"},
                    ListCase{"LfOnly", "file:///home/me/a.wav\n", "/home/me/a.wav"},
                    ListCase{"NoLineEnd", "file:///home/me/a.wav", "/home/me/a.wav"},
                    ListCase{"CommentFirst", "# dragged\r\nfile:///a.wav\r\n", "/a.wav"},
                    ListCase{"EmptyLinesAround", "\r\n\nfile:///a.wav\r\n\r\n", "/a.wav"},
                    ListCase{"SpacesAroundTheEntry", "  file:///a.wav \t\r\n", "/a.wav"},
                    ListCase{"NulEndingTheData", "file:///a.wav\r\n\0"s, "/a.wav"},
                    ListCase{"TwoFiles", "file:///a.wav\r\nfile:///b.wav\r\n", std::nullopt},
                    ListCase{"OneFileTwice", "file:///a.wav\r\nfile:///a.wav\r\n", std::nullopt},
                    ListCase{"FileAndAddress", "file:///a.wav\r\nhttp://example.com/b.wav\r\n", std::nullopt},
                    ListCase{"OnlyComments", "# nothing here\r\n#file:///a.wav\r\n", std::nullopt},
                    ListCase{"Empty", "", std::nullopt},
                    ListCase{"LoneCarriageReturnIsNoLineEnd", "file:///a.wav\rfile:///b.wav", std::nullopt}),
    test::RowName{});

// A path is taken when the URI has no host, or names localhost or this machine; on another host
// the same path would mean a different file. Scheme and host are matched in any case. A port after
// localhost is refused, and so is "file:a.wav", whose path does not begin at the root. A bare path
// without a scheme is no URI and gives none here.
INSTANTIATE_TEST_SUITE_P(Hosts, DroppedList,
                         testing::Values(ListCase{"NoHost", "file:///a.wav", "/a.wav"},
                                         ListCase{"Localhost", "file://localhost/a.wav", "/a.wav"},
                                         ListCase{"LocalhostInCapitals", "file://LOCALHOST/a.wav", "/a.wav"},
                                         ListCase{"OneSlashNoAuthority", "file:/a.wav", "/a.wav"},
                                         ListCase{"SchemeInCapitals", "FILE:///a.wav", "/a.wav"},
                                         ListCase{"ThisMachine", "file://melody/a.wav", "/a.wav"},
                                         ListCase{"ThisMachineInCapitals", "file://Melody/a.wav", "/a.wav"},
                                         ListCase{"OtherMachine", "file://otherhost/a.wav", std::nullopt},
                                         ListCase{"NameOfThisMachineUnknown", "file://melody/a.wav", std::nullopt, ""},
                                         ListCase{"LocalhostWithPort", "file://localhost:80/a.wav", std::nullopt},
                                         ListCase{"HostWithoutPath", "file://localhost", std::nullopt},
                                         ListCase{"RelativePath", "file:a.wav", std::nullopt},
                                         ListCase{"Http", "http://example.com/a.wav", std::nullopt},
                                         ListCase{"Sftp", "sftp://me@otherhost/home/me/a.wav", std::nullopt},
                                         ListCase{"Trash", "trash:///a.wav", std::nullopt},
                                         ListCase{"PlainPath", "/home/me/a.wav", std::nullopt}),
                         test::RowName{});

// Escapes are decoded to bytes, not to characters: "%C3%A9" gives two bytes and "%E9" gives one,
// kept although it is not valid UTF-8, because a file name may hold such bytes. "%00" and "%2F"
// are refused, as they would decode to the end of a C string and to a path separator. An unescaped
// "?" or "#" would begin a query or fragment, so a file name has to carry them escaped. In these
// literals "\x" takes every hex digit that follows, so a letter from a to f placed right after one
// would change the byte.
INSTANTIATE_TEST_SUITE_P(Escapes, DroppedList,
                         testing::Values(ListCase{"SpaceAndAccent", "file:///home/me/My%20Music/Caf%C3%A9.wav\r\n",
                                                  "/home/me/My Music/Caf\xC3\xA9.wav"},
                                         ListCase{"LowerCaseHex", "file:///Caf%c3%a9.wav", "/Caf\xC3\xA9.wav"},
                                         ListCase{"RawUtf8KeptAsItIs", "file:///Caf\xC3\xA9.wav", "/Caf\xC3\xA9.wav"},
                                         ListCase{"RawSpaceKept", "file:///My Music/a.wav", "/My Music/a.wav"},
                                         ListCase{"Latin1ByteKept", "file:///Caf%E9.wav", "/Caf\xE9.wav"},
                                         ListCase{"EscapedPercent", "file:///100%25.wav", "/100%.wav"},
                                         ListCase{"EscapedNul", "file:///a%00.wav", std::nullopt},
                                         ListCase{"EscapedSlash", "file:///a%2Fb.wav", std::nullopt},
                                         ListCase{"EscapeCutShort", "file:///a.wav%2", std::nullopt},
                                         ListCase{"PercentLast", "file:///a.wav%", std::nullopt},
                                         ListCase{"NotHex", "file:///a%G1.wav", std::nullopt},
                                         ListCase{"Query", "file:///a.wav?start=3", std::nullopt},
                                         ListCase{"Fragment", "file:///a.wav#t=3", std::nullopt},
                                         ListCase{"ControlCharacter", "file:///a\x1b.wav", std::nullopt}),
                         test::RowName{});

struct TextCase {
    const char* name;
    std::string text;
    // True says that the text is written as URIs, not that a file can be taken from it:
    // "file:a.wav" and the http address are true here, yet SingleLocalPath gives none for them.
    bool uris;
};

class PlainText : public testing::TestWithParam<TextCase> {};

TEST_P(PlainText, IsAUriListOnlyWhenWrittenAsOne) {
    EXPECT_EQ(WrittenAsUris(GetParam().text), GetParam().uris);
}

INSTANTIATE_TEST_SUITE_P(Texts, PlainText,
                         testing::Values(TextCase{"FileUri", "file:///a.wav\r\n", true},
                                         TextCase{"FileUriWithRawSpace", "file:///My Music/a.wav", true},
                                         TextCase{"RelativeFileUri", "file:a.wav", true},
                                         TextCase{"Http", "http://example.com/a.wav", true},
                                         TextCase{"UriAfterWords", "my song\nfile:///a.wav", true},
                                         TextCase{"Path", "/home/me/a.wav", false}, TextCase{"Words", "my song", false},
                                         TextCase{"WordsWithAColon", "Note: take 2", false},
                                         TextCase{"Mail", "mailto:me@example.com", false},
                                         TextCase{"DigitFirst", "12:/30", false}, TextCase{"Empty", "", false}),
                         test::RowName{});

} // namespace
} // namespace vantrel
