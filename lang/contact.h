// This project's own contact data: the one place that defines the web addresses, the support
// telephone and messaging numbers and the e-mail address that the built-in texts carry.
// Every value is neutral (reserved example domains, a placeholder number).
#pragma once

#include <string>
#include <string_view>

namespace brenik::contact {

inline constexpr std::string_view kMaker = "Brenik-Tavrix";
inline constexpr std::string_view kWebsiteZh = "https://bt.example.org/";
inline constexpr std::string_view kWebsiteEn = "https://bt.example.com/";
inline constexpr std::string_view kDownloadZh = "https://bt.example.org/dl/";
inline constexpr std::string_view kDownloadEn = "https://bt.example.com/dl/";
inline constexpr std::string_view kTel = "000-0000000";
inline constexpr std::string_view kImNumber = "10000";
inline constexpr std::string_view kEmail = "bt@example.org";

// The texts of the seven contact rows, built from the values above.
inline std::string LastVersionZh() {
    return std::string(kDownloadZh);
}
inline std::string LastVersionEn() {
    return std::string(kDownloadEn);
}
inline std::string LogHelp5Zh() {
    return "技术支持：" + std::string(kTel) + " " + std::string(kWebsiteZh);
}
inline std::string LogHelp5En() {
    return {};
}
inline std::string LogHelp6Zh() {
    return "企业QQ:" + std::string(kImNumber) + " 邮箱：" + std::string(kEmail);
}
inline std::string LogHelp6En() {
    return "Any question, Email to " + std::string(kEmail);
}
inline std::string DescriptionZh() {
    return "说明：本软件由" + std::string(kMaker) +
           "项目开发，用于通过串口或网络配置Brenik-Tavrix系列串口转以太网模块。";
}
inline std::string DescriptionEn() {
    return "Instruction:  This program, made by the " + std::string(kMaker) +
           " project, configures Brenik-Tavrix serial-to-Ethernet modules over a serial port "
           "or the network.";
}
inline std::string WebsiteZh() {
    return std::string(kWebsiteZh);
}
inline std::string WebsiteEn() {
    return std::string(kWebsiteEn);
}
inline std::string Tel() {
    return std::string(kTel);
}
inline std::string Email() {
    return std::string(kEmail);
}

}  // namespace brenik::contact
