// tools/bench/MailComposeBench.cpp — composes a message with a large attachment and prints the
// time taken and how much the peak resident memory grew, which stays far below the attachment's
// size when the composer streams as it should. Native only; run: build/MailComposeBench [MiB].
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "net/MimeComposer.h"
#include "support/ScratchDir.h"

namespace {

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // KiB on Linux
}

}  // namespace

int main(int argc, char** argv) {
    const int mebibytes = argc > 1 ? std::atoi(argv[1]) : 32;
    CScratchDir dir;
    const std::string attachment = dir.Path() + "big.bin";
    {
        std::FILE* out = std::fopen(attachment.c_str(), "wb");
        if (!out) return 1;
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
        for (int i = 0; i < mebibytes; ++i) std::fwrite(block.data(), 1, block.size(), out);
        std::fclose(out);
    }
    CMimeComposer composer;
    composer.TempDirectory = dir.Path();
    composer.Mailer = "Orvex Ulmeta";
    CMimeMessage message;
    message.SenderAddress = "me@example.test";
    message.AddRecipient("me@example.test", "", kRecipientTo);
    message.TextBody = "See the attachment.\r\n";
    message.AddAttachment(attachment);

    const long before = PeakResidentKiB();
    const auto start = std::chrono::steady_clock::now();
    std::FILE* file = nullptr;
    std::string path;
    if (!composer.ComposeMessage(message, file, path)) {
        std::printf("compose failed: %s\n", composer.ErrorText.c_str());
        return 1;
    }
    const long composed = std::ftell(file);
    std::fclose(file);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long after = PeakResidentKiB();
    std::remove(path.c_str());
    std::printf("attachment %d MiB, composed %.1f MiB in %.3f s (%.1f MiB/s of input)\n", mebibytes,
                composed / 1048576.0, seconds, mebibytes / seconds);
    std::printf("peak resident memory grew by %ld KiB while composing\n", after - before);
    return 0;
}
