#include "Keyboard.h"

#include "Entities.h"
#include "Language.h"
#include "MultiLog.h"
#include "TextStream.h"
#include "TextUtils.h"

namespace {

// Base names by Windows virtual-key code; codes without a name here are
// named by their number (or nothing, for the modifier keys themselves).
const char* BaseName(uint16_t Code)
{
    switch (Code) {
    case 8: return "BkSp";
    case 9: return "Tab";
    case 12: return "Clear";
    case 13: return "Enter";
    case 19: return "Pause";
    case 20: return "CapsLock";
    case 27: return "Esc";
    case 32: return "Space";
    case 33: return "PageUp";
    case 34: return "PageDown";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left";
    case 38: return "Up";
    case 39: return "Right";
    case 40: return "Down";
    case 41: return "Select";
    case 42: return "Print";
    case 43: return "Exec";
    case 44: return "PrintScreen";
    case 45: return "Insert";
    case 46: return "Delete";
    case 47: return "Help";
    case 91: return "LWin";
    case 92: return "RWin";
    case 93: return "Apps";
    case 95: return "Sleep";
    case 106: return "NP*";
    case 107: return "NP+";
    case 108: return "NP sep";
    case 109: return "NP-";
    case 110: return "NP.";
    case 111: return "NP/";
    case 144: return "NumLock";
    case 145: return "ScrollLock";
    case 166: return "Back";
    case 167: return "Forward";
    case 169: return "Stop";
    case 170: return "Search";
    case 171: return "Favorites";
    case 172: return "Web/Home";
    case 180: return "Mail";
    case 182: return "MyComputer";
    case 183: return "Calculator";
    case 186: return ";";
    case 187: return "=";
    case 188: return ",";
    case 189: return "-";
    case 190: return ".";
    case 191: return "/";
    case 192: return "`";
    case 219: return "[";
    case 220: return "\\";
    case 221: return "]";
    case 222: return "'";
    case 226: return "Macro";
    default: return nullptr;
    }
}

// Letters of the standard Russian layout and the Latin key they share a
// place with: Windows names these keys by that Latin letter whatever layout
// is active, while Qt reports the Cyrillic letter.
uint16_t CyrillicKey(int Code)
{
    if (Code >= 0x430 && Code <= 0x44F)
        Code -= 0x20;  // Qt reports capitals; be lenient with small letters
    else if (Code == 0x451)
        Code = 0x401;
    switch (Code) {
    case 0x419: return 'Q';  // Й
    case 0x426: return 'W';  // Ц
    case 0x423: return 'E';  // У
    case 0x41A: return 'R';  // К
    case 0x415: return 'T';  // Е
    case 0x41D: return 'Y';  // Н
    case 0x413: return 'U';  // Г
    case 0x428: return 'I';  // Ш
    case 0x429: return 'O';  // Щ
    case 0x417: return 'P';  // З
    case 0x425: return 219;  // Х  [
    case 0x42A: return 221;  // Ъ  ]
    case 0x424: return 'A';  // Ф
    case 0x42B: return 'S';  // Ы
    case 0x412: return 'D';  // В
    case 0x410: return 'F';  // А
    case 0x41F: return 'G';  // П
    case 0x420: return 'H';  // Р
    case 0x41E: return 'J';  // О
    case 0x41B: return 'K';  // Л
    case 0x414: return 'L';  // Д
    case 0x416: return 186;  // Ж  ;
    case 0x42D: return 222;  // Э  '
    case 0x42F: return 'Z';  // Я
    case 0x427: return 'X';  // Ч
    case 0x421: return 'C';  // С
    case 0x41C: return 'V';  // М
    case 0x418: return 'B';  // И
    case 0x422: return 'N';  // Т
    case 0x42C: return 'M';  // Ь
    case 0x411: return 188;  // Б  ,
    case 0x42E: return 190;  // Ю  .
    case 0x401: return 192;  // Ё  `
    default: return 0;
    }
}

// Key names compared by FindCommand: the map has always spelled the
// Backspace key "BackSpace" while key events name it "BkSp"; both spellings
// stand for the same key, with or without modifier prefixes.
std::string CanonicalKey(std::string_view Key)
{
    size_t Base = 0;
    for (;;) {
        const std::string_view Rest = Key.substr(Base);
        bool Found = false;
        for (std::string_view Prefix : {"Ctrl+", "Alt+", "Shift+"}) {
            // A lone "Ctrl+" is the Ctrl key itself, not a prefix.
            if (Rest.size() > Prefix.size() && SameText(Rest.substr(0, Prefix.size()), Prefix)) {
                Base += Prefix.size();
                Found = true;
                break;
            }
        }
        if (!Found)
            break;
    }
    if (SameText(Key.substr(Base), "BackSpace"))
        return std::string(Key.substr(0, Base)) + "BkSp";
    return std::string(Key);
}

}  // namespace

std::string ReadableKeyName(std::string_view Key)
{
    // The base is what follows the modifier prefixes; a lone "Ctrl+" is
    // the Ctrl key itself.
    size_t Base = 0;
    for (bool Found = true; Found;) {
        Found = false;
        for (std::string_view Prefix : {"Ctrl+", "Alt+", "Shift+"})
            if (Key.size() - Base > Prefix.size() && SameText(Key.substr(Base, Prefix.size()), Prefix)) {
                Base += Prefix.size();
                Found = true;
            }
    }
    const std::string_view Name = Key.substr(Base);
    std::string Shown;
    if (Name.size() > 2 && SameText(Name.substr(0, 2), "NP"))
        Shown = "Num " + std::string(Name.substr(Name[2] == ' ' ? 3 : 2));
    else if (SameText(Name, "BkSp") || SameText(Name, "BackSpace"))
        Shown = "Backspace";
    else if (SameText(Name, "PageUp"))
        Shown = "Page Up";
    else if (SameText(Name, "PageDown"))
        Shown = "Page Down";
    else
        return std::string(Key);
    return std::string(Key.substr(0, Base)) + Shown;
}

std::string TKeyboardManager::VirtualKeyName(uint16_t KeyCode, uint8_t Shift)
{
    std::string Name;
    if (const char* Known = BaseName(KeyCode))
        Name = Known;
    else if ((KeyCode >= '0' && KeyCode <= '9') || (KeyCode >= 'A' && KeyCode <= 'Z'))
        Name = std::string(1, static_cast<char>(KeyCode));
    else if (KeyCode >= 96 && KeyCode <= 105)
        Name = "NP" + std::to_string(KeyCode - 96);
    else if (KeyCode >= 112 && KeyCode <= 123)
        Name = "F" + std::to_string(KeyCode - 111);
    else if (KeyCode != 0 && KeyCode != 16 && KeyCode != 17 && KeyCode != 18)
        Name = "<" + std::to_string(KeyCode) + ">";
    if (Shift & ssShift)
        Name = "Shift+" + Name;
    if (Shift & ssAlt)
        Name = "Alt+" + Name;
    if (Shift & ssCtrl)
        Name = "Ctrl+" + Name;
    return Name;
}

uint16_t TKeyboardManager::VirtualKeyOf(int QtKey, bool Keypad)
{
    if (Keypad) {
        if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
            return static_cast<uint16_t>(96 + (QtKey - Qt::Key_0));
        switch (QtKey) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        // The decimal key types "," in some locales; it is still that key.
        case Qt::Key_Period:
        case Qt::Key_Comma: return 110;
        case Qt::Key_Slash: return 111;
        default: break;  // with Num Lock off: Home, End, arrows, ... as usual
        }
    }
    if ((QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) || (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z))
        return static_cast<uint16_t>(QtKey);
    if (QtKey >= 'a' && QtKey <= 'z')
        return static_cast<uint16_t>(QtKey - ('a' - 'A'));
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
        return static_cast<uint16_t>(112 + (QtKey - Qt::Key_F1));
    if (const uint16_t Cyrillic = CyrillicKey(QtKey))
        return Cyrillic;
    switch (QtKey) {
    case Qt::Key_Cancel: return 3;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;  // Shift+Tab arrives as Backtab
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Mode_switch: return 31;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Select: return 41;
    case Qt::Key_Printer: return 42;
    case Qt::Key_Execute: return 43;
    case Qt::Key_Print:
    case Qt::Key_SysReq: return 44;  // Alt+Print Screen arrives as SysReq
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Help: return 47;
    // The Windows key arrives as Super or Meta, depending on the key map.
    case Qt::Key_Super_L:
    case Qt::Key_Meta: return 91;
    case Qt::Key_Super_R: return 92;
    case Qt::Key_Menu: return 93;
    case Qt::Key_Sleep: return 95;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    case Qt::Key_Massyo: return 147;
    case Qt::Key_Touroku: return 148;
    case Qt::Key_Back: return 166;
    case Qt::Key_Forward: return 167;
    case Qt::Key_Refresh: return 168;
    case Qt::Key_Stop: return 169;
    case Qt::Key_Search: return 170;
    case Qt::Key_Favorites: return 171;
    case Qt::Key_HomePage: return 172;
    case Qt::Key_VolumeMute: return 173;
    case Qt::Key_VolumeDown: return 174;
    case Qt::Key_VolumeUp: return 175;
    case Qt::Key_MediaNext: return 176;
    case Qt::Key_MediaPrevious: return 177;
    case Qt::Key_MediaStop: return 178;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause: return 179;
    case Qt::Key_LaunchMail: return 180;
    case Qt::Key_LaunchMedia: return 181;
    case Qt::Key_Launch0:
    case Qt::Key_Explorer: return 182;
    case Qt::Key_Launch1:
    case Qt::Key_Calculator: return 183;
    // Punctuation is named by the unshifted character of its key (US
    // layout), as Windows names it; Qt reports the shifted character.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 188;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 189;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 222;
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Play: return 250;
    case Qt::Key_Zoom: return 251;
    default: return 0;
    }
}

std::string TKeyboardManager::KeyName(int QtKey, uint32_t Modifiers)
{
    uint8_t Shift = 0;
    if (Modifiers & Qt::ShiftModifier)
        Shift |= ssShift;
    if (Modifiers & Qt::AltModifier)
        Shift |= ssAlt;
    if (Modifiers & Qt::ControlModifier)
        Shift |= ssCtrl;
    const uint16_t Code = VirtualKeyOf(QtKey, (Modifiers & Qt::KeypadModifier) != 0);
    if (Code != 0)
        return VirtualKeyName(Code, Shift);
    // No Windows counterpart: the Qt code keeps such keys apart. The prefixes
    // come from the Windows naming with an empty base.
    return VirtualKeyName(0, Shift) + (QtKey == 0 ? std::string() : "<" + std::to_string(QtKey) + ">");
}

void TKeyboardManager::LoadFromStream(TStream* Stream)
{
    LogWrite("+TKeyboardManager.LoadFromStream");
    FBindings.clear();
    if (!Stream) {
        LogWrite("-TKeyboardManager.LoadFromStream(FAIL)");
        return;
    }
    TMemoryStream Text(ReadStreamAsUtf8(*Stream));
    TTextStream Reader(Text);
    std::string Section = "-";
    while (!Reader.EndOfStream()) {
        const std::string Line = TrimText(Reader.ReadLine());
        if (Line.empty())
            continue;
        if (Line[0] == '<') {
            // Without the "<" and the last character, which may take several
            // bytes: a section name is never cut inside a character.
            const size_t End = PreviousUtf8Char(Line, Line.size());
            Section = End > 1 ? Line.substr(1, End - 1) : std::string();
            continue;
        }
        const size_t Tilde = Line.find('~');
        if (Tilde == std::string::npos)
            FBindings.push_back({Section, std::string(), Line});
        else
            FBindings.push_back({Section, TrimText(std::string_view(Line).substr(0, Tilde)),
                                 TrimText(std::string_view(Line).substr(Tilde + 1))});
    }
    LogWrite("-TKeyboardManager.LoadFromStream");
}

std::string TKeyboardManager::FindCommand(std::string_view Section, std::string_view Key) const
{
    const std::string Wanted = CanonicalKey(Key);
    const TKeyBinding* Found = nullptr;
    for (const TKeyBinding& Binding : FBindings)
        if (SameText(Binding.Section, Section) && SameText(CanonicalKey(Binding.Left), Wanted))
            Found = &Binding;
    return Found ? Found->Right : std::string();
}

std::string TKeyboardManager::FindKey(std::string_view Section, std::string_view Command) const
{
    const bool AnySection = Section == "*";
    const TKeyBinding* Found = nullptr;
    for (const TKeyBinding& Binding : FBindings)
        if (SameText(Binding.Right, Command) && (AnySection || SameText(Binding.Section, Section)))
            Found = &Binding;
    return Found ? Found->Left : std::string();
}
