// net/MimeMessage.h — CMimeMessage: one e-mail as fields, filled by one caller and handed, on the
// same thread, to CMimeComposer for its text and to CMailSMTP::SendMessage for its envelope.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Recipient kinds: To and Cc are named in headers; any other kind is a blind copy.
constexpr int kRecipientTo = 1;
constexpr int kRecipientCc = 2;

class CMimeMessage {
public:
    virtual ~CMimeMessage() = default;

    std::string ReplyTo;        // Reply-To header when not empty
    std::string SenderAddress;  // MAIL FROM and the address in From
    std::string SenderName;     // display name in From; empty: the address stands in
    std::string Subject;        // copied into the header unencoded
    std::string TextBody;
    std::string HtmlBody;       // empty: no HTML alternative
    int32_t Priority = 3;       // X-Priority
    std::string Charset;        // empty: the text parts name no character set
    int32_t InlineCount = 0;    // how many of the attachments are embedded in the HTML body

    // Appends a recipient; an empty address adds nothing and returns false.
    bool AddRecipient(const std::string& address, const std::string& displayName, int kind);
    // Copies recipient i out; false when i is not below the count.
    bool GetRecipient(int i, std::string& address, std::string& displayName, int& kind) const;
    int RecipientCount() const { return static_cast<int>(Recipients.size()); }

    // Appends a file to attach; a content id marks a part embedded in the HTML body.
    void AddAttachment(const std::string& path, const std::string& contentId = std::string());
    // Copies attachment i out; false when i is not below the count. contentId is filled only
    // while the no-HTML flag is clear and is otherwise left as the caller had it.
    bool GetAttachment(int i, std::string& path, std::string& contentId) const;
    int AttachmentCount() const { return static_cast<int>(Attachments.size()); }

    // True when no attachment lies outside the inline count and the message has HTML.
    bool AllAttachmentsInline() const;
    // The inline count while the message has HTML, otherwise 0.
    int InlineCountWhenHtml() const;
    // Set by the composer for one composition when the HTML body is empty.
    void SetNoHtml(bool noHtml) { NoHtml = noHtml ? 1 : 0; }
    bool IsNoHtml() const { return NoHtml != 0; }

private:
    struct CRecipient {
        std::string Address;
        std::string DisplayName;
        int Kind = kRecipientTo;
    };
    struct CAttachment {
        std::string Path;
        std::string ContentId;
    };
    int32_t NoHtml = 0;
    std::vector<CRecipient> Recipients;
    std::vector<CAttachment> Attachments;
};
