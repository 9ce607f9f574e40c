// The built-in texts, in table order. The order matters: rows are written to a new language
// file in this order, and when a lookup by text matches several rows the first one wins.
#include "lang/contact.h"
#include "lang/lang.h"

namespace brenik {

// Each AddText call appends one row: a key, then its Chinese text, then its English text. Nothing
// here rejects a key that is already present. A lookup searches the key column, then the Chinese
// column, then the English column. The first row wins only within one column, so a row low in this
// list can still win a lookup if its key or Chinese text equals an earlier row's English text.
void AddBuiltinTexts(TLangList& t) {
    // Both rows hold the same title in both columns. A lookup by that title stops at
    // lang_Main_Title, but the result is the same from either row.
    t.AddText("lang_Main_Title", "Brenik-Tavrix-Setup", "Brenik-Tavrix-Setup");
    t.AddText("lang_Main_AppTitle", "Brenik-Tavrix-Setup", "Brenik-Tavrix-Setup");
    // The space inside these Chinese menu labels is part of the stored text. A text lookup for
    // "文件" without the space matches none of these rows, and GetText hands it back unchanged.
    t.AddText("lang_Menu_File", "文 件", "File");
    t.AddText("lang_Menu_LoadDefault", "载入默认配置", "Load Default Config");
    t.AddText("lang_Menu_SaveCfg", "保存配置文件", "Save Config File");
    t.AddText("lang_Menu_Quit", "退 出", "Quit");
    t.AddText("lang_Menu_Scan", "搜 索", "Search");
    t.AddText("lang_Menu_NetScan", "通过网络搜索", "Search Via LAN");
    t.AddText("lang_Menu_ComScan", "通过串口读取", "Read Via COM");
    t.AddText("lang_Menu_LocalIpF5", "刷新本机IP", "Refresh Local IP");
    // The columns are crossed: the Chinese column holds "English" and the English column holds
    // "中文". In either language, this row shows the name of the other.
    t.AddText("lang_Menu_lang", "English", "中文");
    t.AddText("lang_Menu_Help", "帮助", "Help");
    t.AddText("lang_Menu_About", "关于...", "About...");
    t.AddText("lang_Menu_RealTimeHelp", "实时帮助", "Real-time Help");
    t.AddText("lang_Menu_Version", "检查更新", "Latest version");
    // This row's texts come from contact.h, so the download address changes with kDownloadZh and
    // kDownloadEn there, not here.
    t.AddText("lang_Menu_LastVersion", contact::LastVersionZh(), contact::LastVersionEn());
    t.AddText("lang_pm_ReadTheParam", "读取选中项参数", "ReadTheParam");
    // "设置选中项参数" is also the Chinese text of lang_btn_NetSet, but the English texts differ. A
    // lookup by that Chinese text in English mode stops at this row and yields "SetTheParam",
    // never "Set selected item via Net".
    t.AddText("lang_pm_SetTheParam", "设置选中项参数", "SetTheParam");
    // lang_btn_NetDefault below holds the same pair. A lookup by either text stops at this earlier
    // row, and the result is identical.
    t.AddText("lang_pm_NetDefault", "恢复出厂设置", "Factory Reset");
    t.AddText("lang_pm_CopyTheMac", "复制选中MAC", "CopyTheMac");
    t.AddText("lang_pm_CopeAllMac", "复制所有MAC", "CopeAllMac");
    t.AddText("lang_btn_More_Ture", "显示扩展功能区 》", "Show Expand functions 》");
    t.AddText("lang_btn_More_False", "隐藏扩展功能区《", "Hide Expand functions《");
    t.AddText("lang_btn_ComRead", "串口读取配置", "Read via COM");
    t.AddText("lang_btn_ComSet", "通过串口设置", "Setup via COM");
    // lang_Menu_NetScan comes first with the same Chinese text. Looking up "通过网络搜索" in English
    // mode therefore yields "Search Via LAN" from that row. Only a lookup by this key reaches
    // "Search in LAN".
    t.AddText("lang_btn_NetScan", "通过网络搜索", "Search in LAN");
    t.AddText("lang_btn_NetSet", "设置选中项参数", "Set selected item via Net");
    t.AddText("lang_btn_NetDefault", "恢复出厂设置", "Factory Reset");
    t.AddText("lang_lbl_ModuleWork", "模块工作方式", "Module work mode");
    t.AddText("lang_lbl_ModuleIP", "本模块IP地址", "Module IP");
    t.AddText("lang_lbl_Mask", "子网掩码", "Subnet mask");
    t.AddText("lang_lbl_Gateway", "模块默认网关", "Default Gateway");
    t.AddText("lang_lbl_BaudRate", "串口波特率", "Baud Rate(bps)");
    t.AddText("lang_lbl_PDS", "校验/数据/停止", "Parity/Data/Stop");
    t.AddText("lang_lbl_ModulePort", "模块自身端口", "Module port");
    t.AddText("lang_lbl_DeIP", "连接目标IP", "Destination IP");
    t.AddText("lang_lbl_DePort", "连接目标端口", "Destination Port");
    t.AddText("lang_lbl_ComSet", "(?) CFG需接地", "(?) CFG connect to GND");
    t.AddText("lang_lbl_NetSet", "(?) CFG需悬空", "(?) Leave CFG pin free");
    t.AddText("lang_lbl_SelectCom", "请选择串口", "Select serial port");
    t.AddText("lang_lbl_SelectNet", "请选择网络", "Select Network");
    t.AddText("lang_lbl_More", "扩展功能区", "Expand functions");
    t.AddText("lang_lbl_NetDev", "网络设备列表", "Device list in the Net");
    t.AddText("lang_NoCom", "没有串口", "No serial port");
    // lang_lbl_ModuleIP already has the English text "Module IP". A lookup by "Module IP" in
    // Chinese mode returns "本模块IP地址" from that row, not "模块IP".
    t.AddText("lang_lv_NetDev_IP", "模块IP", "Module IP");
    // A lookup by "MAC" never reaches this row's English column. lang_Plan_Col_Mac, further down,
    // holds "MAC" in the Chinese column, and that column is searched first. Chinese mode then
    // returns "MAC", not "MAC地址".
    t.AddText("lang_lv_NetDev_MAC", "MAC地址", "MAC");
    t.AddText("lang_lv_NetDev_Ver", "版本", "Ver");
    t.AddText("lang_chk_ConnSendId", "建立连接后发送ID号", "Send device ID when connected");
    t.AddText("lang_chk_DataWithId", "发送数据时携带ID号", "Send data with device ID");
    t.AddText("lang_lbl_HexCopy", "复制", "Copy");
    t.AddText("lang_grp_Param", "参数设置区", "Parameters");
    t.AddText("lang_grp_Log", "操作日志", "Logs");
    t.AddText("lang_grp_ComSet", "通过串口操作", "Operate via COM");
    t.AddText("lang_grp_NetSet", "通过网络操作", "Operate via Net");
    t.AddText("lang_grp_Special", "特殊功能", "Specail functions");
    t.AddText("lang_grp_Hex", "数据流", "Hex");
    // The "///" runs inside the hint texts are stored as written. Neither AddText nor GetText
    // replaces them, so they reach whoever calls GetText unchanged.
    t.AddText("lang_Hint_ModuleWork",
              "模块工作方式选择：///UDP server "
              "是指不验证来源IP地址，收到UDP数据包后将目标IP改为数据来源IP，类似TCP server的功能。",
              "module work mode: ///UDP server is like TCP server,when receive a UDP packet,change "
              "target IP to sorce IP of the received UDP packet,Does not verify the source IP.");
    t.AddText("lang_Hint_ModuleIP", "本模块IP地址可在指定网段内任意分配，但网内不允许重复。",
              "Module IP can fill any ip in LAN, ///just remeber do not repeat.");
    t.AddText("lang_Hint_Mask", "子网掩码：通常是255.255.255.0",
              "Subnet mask, the default is 255.255.255.0");
    // The compiler joins adjacent string literals, so each argument spread over several lines is
    // still one text of one row.
    t.AddText("lang_Hint_Gateway",
              "模块默认网关，可以参看你电脑的网关IP，///"
              "一般是192.168.0.1，192.168.1.1，192.168.0.254这类。",
              "Default Gateway in your lan, ///you can look at pc's default getway, ///it should "
              "be like 192.168.0.1");
    // The numbers 115200 and 300-23400 are plain text. Nothing in this table checks them against
    // any limit.
    t.AddText(
        "lang_Hint_BaudRate",
        "请填写标准波特率值，模块默认波特率为115200."
        "波特率应该与串口服务器连接的串口设备波特率一致。波特率范围为：300-23400",
        "Please fill standard bandrate number.the default baudRate is 115200,it should be same as "
        "baudRate of device which communicate with the module，Scope of baudrate: 300-23400");
    t.AddText("lang_Hint_PDS", "校验位 / 数据位 / 停止位", "Parity bits / Data bits / Stop bits");
    t.AddText("lang_Hint_ModulePort", "模块工作于UDP或TCP Server模式时将监听此端口",
              "When work at UDP mod or TCP Server mode,/// module will listen this port.");
    t.AddText("lang_Hint_DeIP",
              "服务器的IP或者模块要连接计算机的IP，目标IP只对TCP "
              "client和UDP模式起作用。///"
              "发UDP广播时，将其设置为255.255.255.255，其广播端口在下面的【连接目标端口】处设置。",
              "Destination IP is the Server Ip or the PC ip which you want to link.It only work in "
              "TCP client or UDP mod.///If you want to Broadcast,set it 255.255.255.255,and set "
              "the broadcast port in 【Destination Port】");
    t.AddText("lang_Hint_DePort", "服务器上的应用程序监听的端口号",
              "The port be listen at server software.");
    t.AddText("lang_Hint_NetDev", "点击搜到的设备可读取参数，右键点击设备列表显示更多功能",
              "Click device can read the parameters, right-click Device list show more");
    // 0~65535 is the range of an unsigned 16-bit number (2^16 − 1 = 65535). Here it is only text.
    t.AddText("lang_Hint_ID", "设备的ID，十进制表示，范围0~65535",
              "Device ID in decimal, from 0 to 65535.");
    // The English text is much shorter than the Chinese; the two columns need not say the same
    // thing. GetText returns the chosen column as stored, with no fallback to the other language.
    t.AddText("lang_Hint_RS485", "开启485功能，默认勾选。不会对232通信造成影响", "Use 485");
    t.AddText("lang_Hint_RS422", "开启422功能", "Use 422");
    t.AddText("lang_Hint_Reset", "做TCP Client时，尝试30次连接Tcp Server失败，自动重启",
              "The Device as a TCP Client, try to connect the TCP Server 30 times failure, "
              "automatic restart");
    t.AddText("lang_Hint_Link", "开启Link脚指示TCP连接是否建立的功能，连接建立则输出低电平",
              "Pin link to show if tcp has connected or not,f the connection is established, then "
              "the output low level");
    t.AddText("lang_Hint_Index", "模块做TCP server时，使用index来区分多个tcp连接",
              "TCP Server index,4.12 or above support this function");
    t.AddText("lang_Hint_RFC2217", "类RFC2217功能，在网络端动态修改模块的串口工作参数，默认勾选",
              "RFC2217 change baudrate in socket,4.13 support this function");
    t.AddText("lang_Hint_ComF5", "点击可刷新显示本机所有串口",
              "Click to refresh and show all serial port in the machine");
    t.AddText("lang_Hint_HexCopy", "复制数据流", "Copy Hex");
    t.AddText(
        "lang_Hint_Param", "参数区，要配置的参数写到这里，读取的参数显示到这里。",
        "parameters need to be setup fill to here ///and read out parameters will be show here.");
    t.AddText("lang_Hint_ComSet",
              "此框内的按钮是通过串口与设备进行通讯的，通过串口操作需要给模块供电，然后将CFG接地以"
              "进入配置状态，配置完成后需要将CFG悬空或者拉高以使模块回到工作状态，建议通过网络操作"
              "，则此框内的按钮不用理会。",
              "Buttons in this box is for communicate through the serial port, it need the module "
              "power on, and connect CFG to GND to enter the configuration state. After complete "
              "configuration pulled up CFG pin to VCC or free it, to enable the module back to "
              "working condition, Suggest you operate through the network, no need to care CFG "
              "pin,then buttons in this box are ignored.");
    t.AddText(
        "lang_Hint_NetSet",
        "此框内的内容均是通过网络进行，需要将模块供电，并接入和电脑同一个局域网内或者直接连到计算机"
        "上，交叉直连网线均可，模块会自动切换。///"
        "设置步骤：先点【通过网络搜索】，查找网络中的模块，选中模块，在左侧填写参数，再点【设置选中"
        "项参数】按钮，设置完成后模块会重启，过一会再点搜索查看设置结果。点击搜索到的模块可以读取配"
        "置！",
        "The buttons in this box are for network config and need the module power supply, and "
        "access and computers within the same LAN or directly connected to the computer. Both "
        "accross or straight cable are ok, the module will automatically switch. ///Setup steps: "
        "the first click 【Search in LAN】button, find the network module, select the module, fill "
        "in the parameters at the left side, and then  click 【Set selected item via Net】button, "
        "the module will restart after the setup complete, a few moments later click the search "
        "button to view settings result.click the search module can read the configuration!");
    t.AddText(
        "lang_Hint_HelpID",
        "设备的独立ID，TCP "
        "Client模式时用于区分各设备,"
        "连接时发送或者放在数据前与数据一起发送。请不要随便使用这个功能，除非你知道它能做什么。",
        "ID function for TCP Client, send id to distinguish different device, send dada when "
        "connect or send before data.Please don't use this function, unless you know what it can "
        "do");
    t.AddText(
        "lang_Hint_ComSetHelp",
        "通过串口方式配置模块，需要将CFG引脚接地，各模块的CFG引脚不同，请参考手册，-T和-D以及-"
        "S的引脚电平是TTL，连接计算机时需要注意进行TTL到RS232电平转换。",
        "Configuration module through the serial port, need to connect the CFG pin to GND, connect "
        "module to computers need to pay attention of TTL or RS232 level, for example -T -D -S pin "
        "level is TTL version, you need to convert to RS232 version use max3232 etc.");
    t.AddText("lang_mmo_log_help1", "使用帮助：", "Help:");
    t.AddText(
        "lang_mmo_log_help2", "1、本软件支持串口和网络设置，但是你只需要选其一",
        "1. You can use COM port or Ethernet to config the device, but you just need choose one");
    t.AddText("lang_mmo_log_help3", "2、通过串口设置要将CFG接地，而通过网络不能接",
              "2. When use COM port you must connect CFG to GND, while use Ethernet you shoule not "
              "connect");
    t.AddText("lang_mmo_log_help4", "3、鼠标悬停有提示，您还可以通过以下方式寻求帮助",
              "3.MouseOver display hints");
    // LogHelp5En returns an empty string, so in English mode this row's text is empty. GetText
    // finds the key and returns the empty column, not the key.
    t.AddText("lang_mmo_log_help5", contact::LogHelp5Zh(), contact::LogHelp5En());
    // The Chinese text carries both the messaging number and the e-mail address; the English one
    // carries only the address.
    t.AddText("lang_mmo_log_help6", contact::LogHelp6Zh(), contact::LogHelp6En());
    t.AddText("lang_Ts_UdpBroadcast", "【UDP广播】", "【UDP Broadcast】");
    t.AddText("lang_Ts_UdpSend", "【UDP发送】", "【UDP Send】");
    t.AddText("lang_Ts_UdpReceive", "【UDP接收】", "【UDP Receive】");
    t.AddText("lang_Ts_ComReceive", "【串口接收】", "【COM Receive】");
    t.AddText("lang_Ts_ComSend", "【串口发送】", "【COM Send】");
    t.AddText("lang_Ts_Doing", "操作中，请稍后...", "Operating, please wait a moment...");
    t.AddText("lang_Ts_NoSelected", "没有选中要操作的模块，请先搜索到设备，选中一个设备再操作",
              "No selected device, please search and choose one device first.");
    t.AddText("lang_Ts_LocalIpF5_1", "检测到本机的可用IP如下：",
              "Available IP in the machine is as follows:");
    t.AddText("lang_Ts_LocalIpF5_2",
              "点击【通过网络搜索】，物理上与之在同一个局域网内（模块的IP可以和计算机的IP不在同一个"
              "网段）的模块将作出回应.",
              "Click 【Search in LAN】, module in the same local will respond.");
    t.AddText("lang_Ts_LocalIpF5_3", "没有检测到可用IP，无法通过网络操作",
              "No available IP，Operate via Net is unable.");
    t.AddText("lang_Ts_UdpSendFailure",
              "UDP发送失败,可能是本地IP发生了变化，请点击菜单【搜索】>【刷新本机IP】.",
              "UDP send Failure，May be the local IP has changed, please click on the menu "
              "【Search】>【Refresh Local IP】.");
    t.AddText("lang_Ts_ParamHasShew", "设备的当前配置信息已经更新到左侧的数据框。",
              "Parameters has updated to left form.");
    t.AddText("lang_Ts_ParamHasShew_Com", "修改参数后，点【通过串口设置】。",
              "After change Param,click 【Setup via COM】.");
    t.AddText("lang_Ts_ParamHasShew_Net", "修改参数后，点【设置选中项参数】。",
              "After change Param,click 【Set selected item via Net】.");
    t.AddText("lang_Ts_ParamDealFailure", "参数处理失败，请重试",
              "Param Failure，Please try again");
    t.AddText("lang_Ts_DidNotSearch",
              "没搜到模块么？请排查以下情况: ①将CFG引脚悬空或拉高，不能接地。  "
              "②模块供电，连到计算机所在的局域网内，或通过网线直连电脑（交叉直连网线均可）",
              "did not search module? Please check:①Leave CFG pin should be free.   ②power on "
              "module and use network cable to connect it to your PC or in same LAN，both accross "
              "or straight cable are ok");
    // The Chinese text here ends in "(MAC：" and the Chinese text of lang_Ts_NetSetOk2 begins with
    // ")". The two read as one sentence only with a value set between them.
    t.AddText("lang_Ts_NetSetOk1", "设备(MAC：", "The param of Device which MAC is ");
    t.AddText("lang_Ts_NetSetOk2", ")参数设置成功,稍后刷新重新搜索模块",
              "set OK,You can search for new setting later.");
    t.AddText("lang_Ts_ComSetOk", "设置成功", "setup success");
    t.AddText("lang_Ts_ComSendFailure", "串口发送失败，请重试",
              "Serial Send Failure，please try again");
    t.AddText(
        "lang_Ts_ComRcvTimeOut",
        "从串口接收数据超时，操作失败，请检查连接是否正确，模块是否已经进入配置模式，选择的COM口号"
        "是否正确，点击“通过串口操作”旁边的问号获取更多信息。",
        "Time out when wait COM port answer, please check cable, CFG jumper, COM port, or click "
        "the question mark near operation Through the serial port for more information.");
    t.AddText("lang_DataHeadOrChkErr", "包头或校验错误",
              "Packet Header error or check sum is not correct");
    t.AddText("lang_ComIsNo", "串口不存在或被占用", "Serial is Occupied");
    t.AddText("lang_ComIsOpen", "串口已打开", "Serial is Open");
    t.AddText("lang_ComIsClose", "串口已关闭", "Serial is Close");
    t.AddText("lang_About_Title", "关于", "About");
    t.AddText("lang_About_Version", "版本：", "Version:");
    t.AddText("lang_About_OK", "确 认", "OK");
    // This name is a literal, not built from kMaker. Changing kMaker in contact.h leaves this row
    // and lang_Main_Title as they are.
    t.AddText("lang_About_SoftName", "名称：Brenik-Tavrix-Setup", "Name:  Brenik-Tavrix-Setup");
    t.AddText("lang_About_Description", contact::DescriptionZh(), contact::DescriptionEn());
    t.AddText("lang_About_Contact", "联系我们：", "Contact Us:");
    t.AddText("lang_About_Website", contact::WebsiteZh(), contact::WebsiteEn());
    // Tel() and Email() fill both columns, so these rows read the same in both languages.
    t.AddText("lang_About_Tel", contact::Tel(), contact::Tel());
    t.AddText("lang_About_Email", contact::Email(), contact::Email());
    // Fleet work in the window: menus, the plan window, the change dialog, the boxes that ask.
    t.AddText("lang_Menu_ExportList", "导出列表…", "Export list…");
    t.AddText("lang_Menu_OpenPlan", "打开计划…", "Open a plan…");
    t.AddText("lang_pm_ChangeSelected", "修改选中模块…", "Change selected modules…");
    t.AddText("lang_pm_MoveIntoNetwork", "移入此网络…", "Move into this network…");
    t.AddText("lang_Export_Utf8", "CSV (UTF-8)", "CSV (UTF-8)");
    t.AddText("lang_Export_Excel", "CSV (Excel, UTF-16)", "CSV (Excel, UTF-16)");
    t.AddText("lang_OpenPlan_Types", "计划文件 (CSV, JSON)", "Plans (CSV, JSON)");
    t.AddText("lang_Plan_Title", "计划", "Plan");
    t.AddText("lang_Plan_Col_Mac", "MAC", "MAC");
    t.AddText("lang_Plan_Col_Ip", "IP", "IP");
    t.AddText("lang_Plan_Col_HeardOn", "接收网卡", "Heard on");
    t.AddText("lang_Plan_Col_Changes", "修改", "Changes");
    t.AddText("lang_Plan_Col_Verdict", "结果", "Verdict");
    t.AddText("lang_Plan_Apply", "应用", "Apply");
    t.AddText("lang_Plan_Stop", "停止", "Stop");
    t.AddText("lang_Plan_KeepGoing", "出错后继续", "Keep going");
    t.AddText("lang_Plan_SaveResults", "保存结果…", "Save results…");
    t.AddText("lang_Plan_Close", "关闭", "Close");
    t.AddText("lang_Plan_ApplyDisabled", "有被拒绝的行时不能应用",
              "Apply disabled while any row is refused");
    // %1 here, like the %N markers below, is stored as literal text, and GetText returns it
    // unreplaced. In every row of this table, both columns carry the same set of markers.
    t.AddText("lang_Plan_CannotRead", "无法读取计划：%1", "The plan cannot be read: %1");
    t.AddText("lang_Plan_Empty", "计划中没有模块", "the plan names no module");
    t.AddText("lang_Plan_State_Refused", "拒绝", "refused");
    t.AddText("lang_Plan_State_WouldChange", "将修改", "would change");
    t.AddText("lang_Plan_State_Nothing", "无需修改", "nothing to change");
    t.AddText("lang_Plan_State_Waiting", "等待", "waiting");
    t.AddText("lang_Plan_State_Sent", "已发送", "sent");
    t.AddText("lang_Plan_State_Verified", "已验证", "verified");
    t.AddText("lang_Plan_State_NotTaken", "未生效", "not taken");
    t.AddText("lang_Plan_State_NotTried", "未尝试", "not tried");
    t.AddText("lang_Plan_Why_NotVerified", "未验证", "not verified");
    t.AddText("lang_Plan_Why_NoModule", "搜索时没有此MAC的模块应答",
              "no module with this MAC answered the search");
    t.AddText("lang_Plan_Why_Twins", "两个模块使用此MAC，请先修改其中一个的MAC",
              "two modules answer for this MAC; give one of them another MAC first");
    t.AddText("lang_Plan_Why_ExpectIp", "计划中的IP为%1，模块应答的IP为%2，请重新导出",
              "the plan expects IP %1, the module answers with %2; export the modules again");
    t.AddText("lang_Plan_Why_ExpectVersion", "计划中的版本为%1，模块的版本为%2",
              "the plan expects version %1, the module answers with %2");
    t.AddText("lang_Plan_Why_Address", "地址不可用：%1", "the addresses are refused: %1");
    t.AddText("lang_Plan_Why_IpTaken", "模块IP %1 已被模块 %2 使用（经由 %3）",
              "module IP %1 is already used by module %2 (through %3)");
    // The text is nothing but the marker, in both columns.
    t.AddText("lang_Plan_Why_IpInUse", "%1", "%1");
    t.AddText("lang_Plan_Why_Blocked", "模块IP %1 仍被模块 %2 占用，它的修改没有完成",
              "module IP %1 is still used by module %2, whose change did not happen");
    t.AddText("lang_Plan_Why_BadSetCode", "设置密码必须是6个字符",
              "the set code must be six characters");
    t.AddText("lang_Plan_Why_SetNotSent", "无法经由 %1 发送设置帧",
              "the set frame could not be sent through %1");
    t.AddText("lang_Plan_Why_Stopped", "前面的模块没有接受设置，已停止",
              "stopped: a module before it did not take its set");
    t.AddText("lang_Plan_Why_Interrupted", "已中断", "interrupted");
    t.AddText("lang_Plan_Why_Split", "设置后有多个模块以此MAC应答且参数不同",
              "after the set, modules answer with this MAC and different values");
    t.AddText("lang_Plan_Why_TwinsTookSet", "两个模块接受了此设置", "two modules took this set");
    t.AddText(
        "lang_Plan_Why_OldValues", "模块仍为原参数，没有接受设置（通常是设置密码错误）",
        "the module keeps its old values: it did not take the set (a wrong set code, usually)");
    t.AddText("lang_Plan_Why_OtherValues", "模块报告的参数与写入的不同（写入 → 报告）：%1",
              "the module reports other values than were written (written → reported): %1");
    // The marker here counts milliseconds. In lang_Plan_ClosingWait it counts seconds.
    t.AddText("lang_Plan_Why_Silent", "设置后%1毫秒内模块没有应答，状态未知",
              "no answer within %1 ms after the set; its state is unknown");
    t.AddText("lang_Plan_Why_IpColumn",
              "计划的ip列为%1，模块应答的IP为%2：ip列是导出时的地址，新地址请填在module_ip",
              "the ip column says %1, the module answers at %2: the ip column holds the address "
              "when exported; give a new one in module_ip");
    t.AddText("lang_Plan_Why_Ring",
              "这些行互相占用对方的IP（成环），无法排序；请先把其中一个移到空闲IP",
              "these rows take each other's IPs in a ring; move one of them to a free IP first");
    // Both columns keep the markers in the same order: the total first, then the three groups.
    t.AddText("lang_Plan_DrySummary", "计划共%1个模块：%2个将修改，%3个无需修改，%4个被拒绝",
              "Plan: %1 module(s): %2 to change, %3 with nothing to change, %4 refused");
    // Five markers here against four in lang_Plan_DrySummary, again in the same order in both
    // columns.
    t.AddText(
        "lang_Plan_Summary", "计划共%1个模块：%2个已验证，%3个无需修改，%4个未生效，%5个未尝试",
        "Plan: %1 module(s): %2 verified, %3 with nothing to change, %4 not taken, %5 not tried");
    t.AddText("lang_Plan_ClosingWait",
              "不再开始新的模块；正在等待已发出设置帧的模块验证（最多%1秒）：%2",
              "No new module is started; waiting for the modules whose set frames went out to be "
              "verified (at most %1 s): %2");
    t.AddText("lang_Plan_Interrupted",
              "已中断：以下模块的设置帧已发出但未验证，状态未知（请重新搜索）：%1",
              "Interrupted: the set frames of these modules went out and were not verified; their "
              "state is unknown (search again): %1");
    t.AddText("lang_Fleet_OutOfReach", "%1 不在 %2 中（接收到它的网卡所在的网络）",
              "%1 is not in %2, the network of the card that heard it");
    t.AddText("lang_Move_NoCard", "模块 %1：接收到它的本机地址 %2 已不存在",
              "module %1: the local address %2 that heard it is gone");
    t.AddText("lang_Move_NoFree", "网络 %1 中没有足够的空闲地址",
              "not enough free addresses in %1");
    t.AddText("lang_Move_NoneOut", "选中的模块都已在接收到它们的网卡所在的网络中",
              "every selected module is already in the network of the card that heard it");
    t.AddText("lang_Change_Title", "修改选中模块", "Change selected modules");
    // lang_Plan_Col_Changes comes earlier with the same Chinese text "修改". A lookup by "修改" in
    // English mode yields "Changes", not "change".
    t.AddText("lang_Change_Change", "修改", "change");
    t.AddText("lang_Change_CountUp", "逐个递增", "count up");
    t.AddText("lang_Change_Nothing", "没有勾选要修改的参数", "no field is checked to change");
    // The Chinese text uses a full-width colon and the English one an ASCII colon with a space.
    t.AddText("lang_Change_BadValue", "%1：%2", "%1: %2");
    t.AddText("lang_Change_CountPast", "%1 逐个递增后超出范围", "%1 counts up past its range");
    t.AddText("lang_Confirm_Title", "确认", "Confirm");
    // The & stays in the stored text. The Chinese form puts the letter in parentheses after the
    // word, so both columns mark the same letter.
    t.AddText("lang_Confirm_Yes", "是(&Y)", "&Yes");
    t.AddText("lang_Confirm_No", "否(&N)", "&No");
    // The three markers stand for the MAC, the current IP and the address after the reset, in that
    // order in both columns.
    t.AddText("lang_Confirm_Reset", "将模块（MAC %1，IP %2）恢复出厂设置？之后它的地址为 %3。",
              "Reset the module (MAC %1, IP %2) to its factory settings? It will then take the "
              "address %3.");
    t.AddText("lang_Confirm_IpInUse", "IP %1 已被另一台主机使用（%2）。仍然设置？",
              "IP %1 is in use by another host (%2). Set it anyway?");
    t.AddText("lang_Plan_PortBusy", "UDP端口%1已被其他程序占用",
              "UDP port %1 is already in use by another program");
    t.AddText("lang_Plan_CannotOpen", "无法打开UDP端口：%1", "Cannot open the UDP endpoints: %1");
    t.AddText(
        "lang_Plan_SearchNotSent", "无法从每个本机地址发送搜索（地址可能已改变）",
        "The search could not be sent from every local address (an address may have changed)");
    // Appending a row here leaves every existing lookup by key unchanged. A new Chinese or English
    // text can still take over a lookup when it equals an English text of an earlier row.
    t.AddText("lang_Change_SameIp", "%1个模块将使用同一个模块IP：请勾选“逐个递增”，或只选一个模块",
              "%1 modules would take one module IP: check “count up”, or select one module");
}

}  // namespace brenik
