// The language table as the presenter reads it, and the data-stream texts of the frames sent and
// received. The table is passed in, never looked up globally.
#pragma once

#include <string>
#include <string_view>

#include "lang/lang.h"
#include "protocol/encoding.h"

namespace brenik {

// A key comes back unchanged while no table is set.
class Texts {
  public:
    explicit Texts(const TLangList* table = nullptr) : table_(table) {}
    void SetTable(const TLangList* table) { table_ = table; }
    const TLangList* Table() const { return table_; }
    std::string operator()(std::string_view key) const {
        return table_ ? table_->GetText(key) : std::string(key);
    }

  private:
    const TLangList* table_;
};

// The data-stream texts of one datagram sent / received (three lines, CR LF).
std::string UdpSendText(const Texts& texts, std::string_view localIp, std::string_view hexText);
std::string UdpReceiveText(const Texts& texts, std::string_view localIp, std::string_view peerIp,
                           std::string_view hexText);
// The data-stream texts of one serial block sent / received (two lines, CR LF).
std::string ComSendText(const Texts& texts, ByteView block);
std::string ComReceiveText(const Texts& texts, ByteView block);

}  // namespace brenik
