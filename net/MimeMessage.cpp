// net/MimeMessage.cpp — CMimeMessage; one thread.
#include "net/MimeMessage.h"

// Duplicate addresses are kept, and kind is stored without a check.
bool CMimeMessage::AddRecipient(const std::string& address, const std::string& displayName, int kind) {
    if (address.empty()) return false;
    Recipients.push_back({address, displayName, kind});
    return true;
}

// i is checked against the count before the cast, so a negative index returns false instead of
// indexing.
bool CMimeMessage::GetRecipient(int i, std::string& address, std::string& displayName, int& kind) const {
    if (i < 0 || i >= RecipientCount()) return false;
    const CRecipient& r = Recipients[static_cast<size_t>(i)];
    address = r.Address;
    displayName = r.DisplayName;
    kind = r.Kind;
    return true;
}

void CMimeMessage::AddAttachment(const std::string& path, const std::string& contentId) {
    Attachments.push_back({path, contentId});
}

bool CMimeMessage::GetAttachment(int i, std::string& path, std::string& contentId) const {
    if (i < 0 || i >= AttachmentCount()) return false;
    const CAttachment& a = Attachments[static_cast<size_t>(i)];
    path = a.Path;
    // Without HTML there is nothing to embed into, so content ids are not handed out.
    if (NoHtml == 0) contentId = a.ContentId;
    return true;
}

// With HTML, two attachments give true with InlineCount 2 and also with InlineCount 5, and false
// with InlineCount 1; once the no-HTML flag is set, any count gives false.
bool CMimeMessage::AllAttachmentsInline() const {
    return AttachmentCount() <= InlineCount && NoHtml == 0;
}

// The composer uses this to decide whether a mixed message needs a nested related section.
int CMimeMessage::InlineCountWhenHtml() const {
    return NoHtml == 0 ? InlineCount : 0;
}
