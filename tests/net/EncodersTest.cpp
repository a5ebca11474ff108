// tests/net/EncodersTest.cpp — Base64 and quoted-printable encoders at their boundaries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net/Encoders.h"

namespace {

std::string Encode64(const std::string& bytes) {
    std::vector<char> out(4 * ((bytes.size() + 2) / 3) + 1, '#');
    size_t needed = 0;
    int rc = Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data(),
                          out.size(), &needed);
    EXPECT_EQ(0, rc);
    EXPECT_EQ('\0', out[needed]);
    return std::string(out.data(), needed);
}

// A file in the temporary folder with the given bytes, removed at the end of the test.
class CTempFile {
public:
    explicit CTempFile(const std::string& bytes) {
        static int serial = 0;
        Path = (std::filesystem::temp_directory_path() /
                ("ulmeta-enc-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + "-" +
                 std::to_string(++serial) + ".bin"))
                   .string();
        std::ofstream(Path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~CTempFile() {
        std::error_code ignored;
        std::filesystem::remove(Path, ignored);
    }
    std::string Path;
};

// Runs Base64EncodeFile into an anonymous temporary file and returns what it wrote.
std::string EncodeFile(const std::string& bytes) {
    CTempFile input(bytes);
    std::FILE* output = std::tmpfile();
    EXPECT_NE(nullptr, output);
    if (!output) return {};
    std::string error;
    EXPECT_TRUE(Base64EncodeFile(input.Path, output, error)) << error;
    std::string written;
    std::rewind(output);
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, output)) > 0) written.append(buffer, got);
    std::fclose(output);
    return written;
}

std::string Bytes(size_t count, unsigned seed = 1) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 37 + seed * 11) & 0xFF);
    return bytes;
}

std::vector<size_t> FullLinesThen(size_t fullLines, size_t rest) {
    std::vector<size_t> lengths(fullLines, 76);
    lengths.push_back(rest);
    return lengths;
}

}  // namespace

TEST(Base64Encode, KnownVectors) {
    // RFC 4648 section 10, plus the all-bits and all-zero groups that touch both alphabet ends.
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFF\xFF\xFF", 3), "////"},
        {std::string("\xFB\xEF\xBE", 3), "++++"},
        {std::string("\0\0\0", 3), "AAAA"},
        {std::string("\xFF", 1), "/w=="},
        {std::string("\xFF\xFF", 2), "//8="},
        {"user:pass word", "dXNlcjpwYXNzIHdvcmQ="},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, Encode64(c.in)) << "input of " << c.in.size() << " bytes";
}

TEST(Base64Encode, EmptyInputWritesOnlyAStringEnd) {
    char out[4] = {'x', 'x', 'x', 'x'};
    size_t needed = 99;
    EXPECT_EQ(0, Base64Encode(nullptr, 0, out, sizeof out, &needed));
    EXPECT_EQ(0u, needed);
    EXPECT_EQ('\0', out[0]);
    EXPECT_EQ('x', out[1]);
}

TEST(Base64Encode, ExactCapacityWritesNoStringEnd) {
    const unsigned char data[] = {'a', 'b', 'c', 'd'};
    char out[9];
    std::fill(std::begin(out), std::end(out), '#');
    size_t needed = 0;
    EXPECT_EQ(0, Base64Encode(data, sizeof data, out, 8, &needed));
    EXPECT_EQ(8u, needed);
    EXPECT_EQ("YWJjZA==", std::string(out, 8));
    EXPECT_EQ('#', out[8]);
}

TEST(Base64Encode, OneTooFewReturnsMinusTwoAndWritesNothing) {
    for (size_t length : {1u, 2u, 3u, 4u, 57u}) {
        std::string data = Bytes(length);
        size_t need = 4 * ((length + 2) / 3);
        std::vector<char> out(need + 1, '#');
        size_t needed = 0;
        EXPECT_EQ(kBase64TooSmall, Base64Encode(reinterpret_cast<const unsigned char*>(data.data()), length,
                                                out.data(), need - 1, &needed));
        EXPECT_EQ(need, needed);
        EXPECT_EQ(std::string(need + 1, '#'), std::string(out.data(), out.size())) << length << " bytes";
    }
}

TEST(Base64Encode, NeededIsOptionalAndNeverWraps) {
    char out[8];
    const unsigned char data[] = {1, 2};
    EXPECT_EQ(0, Base64Encode(data, 2, out, sizeof out, nullptr));
    EXPECT_EQ("AQI=", std::string(out));
    // A length whose encoding cannot be counted in a size_t must be refused, not wrapped to a
    // small need that would then be "encoded" from memory that is not there.
    size_t needed = 0;
    EXPECT_EQ(kBase64TooSmall, Base64Encode(data, static_cast<size_t>(-1), out, sizeof out, &needed));
    EXPECT_EQ(static_cast<size_t>(-1), needed);
}

TEST(Base64EncodeFile, LinesOf76WithCrLfAfterEachFullLine) {
    const struct {
        size_t bytes;
        std::vector<size_t> lineLengths;  // lengths of the pieces between "\r\n"
        bool endsWithCrLf;
    } cases[] = {
        {0, {}, false},
        {1, {4}, false},
        {2, {4}, false},
        {56, {76}, false},
        {57, {76}, true},
        {58, {76, 4}, false},
        {114, {76, 76}, true},
        {115, {76, 76, 4}, false},
        // 1000 bytes: 1336 characters, 17 full lines and 44 left over.
        {1000, FullLinesThen(17, 44), false},
    };
    for (const auto& c : cases) {
        std::string bytes = Bytes(c.bytes, static_cast<unsigned>(c.bytes));
        std::string written = EncodeFile(bytes);
        std::string joined;
        std::vector<size_t> lengths;
        size_t start = 0;
        while (start < written.size()) {
            size_t end = written.find("\r\n", start);
            if (end == std::string::npos) end = written.size();
            lengths.push_back(end - start);
            joined += written.substr(start, end - start);
            start = end == written.size() ? end : end + 2;
        }
        EXPECT_EQ(c.lineLengths, lengths) << c.bytes << " bytes";
        EXPECT_EQ(c.endsWithCrLf, written.size() >= 2 && written.compare(written.size() - 2, 2, "\r\n") == 0)
            << c.bytes << " bytes";
        EXPECT_EQ(Encode64(bytes), joined) << c.bytes << " bytes";
    }
}

TEST(Base64EncodeFile, FiftyEightBytesEndWithAPaddedGroup) {
    std::string written = EncodeFile(std::string(58, '\xFF'));
    EXPECT_EQ(std::string(76, '/') + "\r\n" + "/w==", written);
    // 57 identical bytes fill exactly one line, which keeps its own CR LF.
    EXPECT_EQ(std::string(76, 'A') + "\r\n", EncodeFile(std::string(57, '\0')));
}

TEST(Base64EncodeFile, MissingFileFailsWithItsTextAndWritesNothing) {
    std::FILE* output = std::tmpfile();
    ASSERT_NE(nullptr, output);
    std::string error;
    std::string path = (std::filesystem::temp_directory_path() / "ulmeta-no-such-dir" / "none.bin").string();
    EXPECT_FALSE(Base64EncodeFile(path, output, error));
    EXPECT_EQ("Unable to open file for encoding.", error);
    EXPECT_EQ(0L, std::ftell(output));
    std::fclose(output);
}

TEST(QuotedPrintableEncode, ByteRules) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a.b", "a=2Eb"},
        {".", "=2E"},
        {"=", "=3D"},
        {"caf\xE9", "caf=E9"},
        {"\x7F", "=7F"},
        {std::string("\0\x01\x1F", 3), "=00=01=1F"},
        {"~!<>", "~!<>"},
        {"a \r\nb", "a=20\r\nb"},
        {"a\t\r\nb", "a=09\r\nb"},
        {"end ", "end=20"},
        {"end\t", "end=09"},
        {"a b\tc", "a b\tc"},
        {"a \rb", "a =0Db"},
        {"a\nb", "a=0Ab"},
        {"\nb", "=0Ab"},        // a first-byte LF is no CR LF either
        {"\n", "=0A"},
        {"\r\n\nb", "\r\n=0Ab"},
        {"a\r\nb", "a\r\nb"},
        {"a\r", "a=0D"},        // a last-byte CR would meet the part's CR LF as a bare CR
        {"\r", "=0D"},
        {"a\r\r\n", "a=0D\r\n"},
        {"\n\r\n", "=0A\r\n"},
        {"a\n\n", "a=0A=0A"},
        {"line\r\n.\r\n", "line\r\n=2E\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, QuotedPrintableEncode(c.in)) << "input '" << c.in << "'";
}

TEST(QuotedPrintableEncode, SoftBreaksAt73) {
    const std::string x72(72, 'x');
    const std::string x73(73, 'x');
    const struct {
        std::string in, out;
    } cases[] = {
        // 72 characters then CR LF: the CR would be the 73rd, but a break never splits CR LF.
        {x72 + "\r\nmore", x72 + "\r\nmore"},
        {x72, x72},
        {x73, x73 + "=\r\n"},
        {x73 + "y", x73 + "=\r\ny"},
        {x73 + "\r\n", x73 + "=\r\n\r\n"},
        // 71 plain plus one escape reach 74: the break follows the whole escape.
        {std::string(71, 'x') + "=z", std::string(71, 'x') + "=3D=\r\nz"},
        // An escaped lone LF keeps counting: 70 + 3 = 73 breaks.
        {std::string(70, 'x') + "\nz", std::string(70, 'x') + "=0A=\r\nz"},
        // A line end proper resets the count.
        {std::string(40, 'x') + "\r\n" + std::string(40, 'y'), std::string(40, 'x') + "\r\n" + std::string(40, 'y')},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, QuotedPrintableEncode(c.in)) << "input of " << c.in.size();
}

TEST(QuotedPrintableEncode, EveryByteKeepsLinesShortAndNoLineStartsWithADot) {
    // All 256 byte values, repeated and mixed with line ends, dots and white space.
    std::string text;
    for (int round = 0; round < 3; ++round) {
        for (int b = 0; b < 256; ++b) {
            text += static_cast<char>(b);
            if (b % 17 == 0) text += "\r\n.";
            if (b % 29 == 0) text += " \r\n";
        }
    }
    // Line feeds and carriage returns on their own, at the start, inside and at the end.
    text = "\n" + text + "\n\n\r\r\n\r";
    std::string encoded = QuotedPrintableEncode(text);
    size_t start = 0;
    while (start <= encoded.size()) {
        size_t end = encoded.find("\r\n", start);
        if (end == std::string::npos) end = encoded.size();
        std::string line = encoded.substr(start, end - start);
        EXPECT_LE(line.size(), 76u) << line;
        if (!line.empty()) {
            EXPECT_NE('.', line[0]) << line;
            EXPECT_NE(' ', line.back()) << line;
            EXPECT_NE('\t', line.back()) << line;
        }
        for (char ch : line) {
            unsigned char u = static_cast<unsigned char>(ch);
            EXPECT_TRUE((u >= 0x20 && u <= 0x7E) || u == '\t') << "raw byte " << int(u) << " in " << line;
        }
        if (end == encoded.size()) break;
        start = end + 2;
    }
}
