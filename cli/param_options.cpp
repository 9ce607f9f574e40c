/*
 * Turns the parameter field table into command-line support: option specs for the parser, a help
 * listing wrapped to a fixed width, copying given values into a form, naming the field a form
 * rejects, and a plain-text listing of module parameters. Every function walks kParamFields in
 * table order, so the help, the checks and the listing all follow that order. ApplyParamOptions
 * checks only choices and switches and stores IP and number texts as typed, so callers apply the
 * options first and then run CheckForm.
 */
#include "cli/param_options.h"

#include "params/field_table.h"

namespace brenik::cli {

namespace {

std::string Option(const ParamField& f) {
    return "--" + std::string(f.cliOption);
}

// What an option takes, as the help shows it.
std::string ValueHint(const ParamField& f) {
    // A number hint shows the field's max: a max of 65535 gives "N (0..65535)". A choice hint
    // joins its names with '|'.
    switch (f.kind) {
        case FieldKind::Ip:
            return "A.B.C.D";
        case FieldKind::Number:
            return "N (0.." + std::to_string(f.max) + ")";
        case FieldKind::Choice: {
            std::string s;
            for (std::size_t i = 0; i < f.names.size(); ++i)
                s += (i ? "|" : "") + std::string(f.names[i]);
            return s;
        }
        case FieldKind::Flag:
            return "on|off";
    }
    return {};
}

}  // namespace

std::vector<OptionSpec> ParamOptionSpecs() {
    std::vector<OptionSpec> s;
    // Every parameter option takes a value, switches included; a switch takes on or off.
    for (const ParamField& f : kParamFields) s.push_back({std::string(f.cliOption), true});
    return s;
}

std::string ParamOptionsHelp() {
    constexpr std::size_t kWidth = 92;
    std::string out = "Parameter options (omitted ones keep their values):\n";
    std::string line = " ";
    // Flushes the current line when it already holds more than its one-space indent and the gap
    // plus the item would pass kWidth. The first item on a line gets a single space instead of the
    // gap.
    auto put = [&](const std::string& item, const char* gap) {
        if (line.size() > 1 && line.size() + std::string_view(gap).size() + item.size() > kWidth) {
            out += line + "\n";
            line = " ";
        }
        line += (line.size() > 1 ? gap : " ") + item;
    };
    for (const ParamField& f : kParamFields)
        if (f.kind != FieldKind::Flag) put(Option(f) + " " + ValueHint(f), "   ");
    out += line + "\n";
    // The switches share one value list.
    line = " ";
    std::string item;
    // Each switch name is held back one step, so every switch but the last gets a trailing comma
    // and the last one carries the shared hint.
    for (const ParamField& f : kParamFields) {
        if (f.kind != FieldKind::Flag) continue;
        if (!item.empty()) put(item + ",", " ");
        item = Option(f);
    }
    if (!item.empty()) put(item + ": " + ValueHint(kParamFields.back()), " ");
    // When no switch exists the line is still just the indent, and no blank line is added.
    if (line.size() > 1) out += line + "\n";
    return out;
}

void ApplyParamOptions(const Args& args, ParamForm& form) {
    for (const ParamField& f : kParamFields) {
        auto v = args.Get(std::string(f.cliOption));
        if (!v) continue;
        switch (f.kind) {
            case FieldKind::Ip:
            case FieldKind::Number:
                form.*f.text = *v;  // taken as typed; CheckForm applies the rules
                break;
            case FieldKind::Choice: {
                // A negative index means the text matched none of the choice's names; the message
                // lists the names.
                int i = ChoiceIndexOf(f, *v);
                if (i < 0) throw UsageError(Option(f) + " takes " + ChoiceNamesText(f));
                form.*f.index = i;
                break;
            }
            case FieldKind::Flag:
                if (*v != "on" && *v != "off")
                    throw UsageError(Option(f) + " takes on or off, not '" + *v + "'");
                form.*f.check = *v == "on";
                break;
        }
    }
}

void CheckForm(const ParamForm& form) {
    const FormRead read = ReadParamsFromControls(form);
    if (read.ok()) return;
    // read.failed points at the field the read rejected. Choice and Flag fields share the last
    // message.
    const ParamField& f = *read.failed;
    switch (f.kind) {
        case FieldKind::Ip:
            throw CommandError(Option(f) + ": not an IPv4 address (four numbers 0..255)");
        case FieldKind::Number:
            throw CommandError(Option(f) + ": needs a number 0.." + std::to_string(f.max));
        default:
            throw CommandError(Option(f) + ": no valid choice");
    }
}

bool AnyParamOption(const Args& args) {
    for (const ParamField& f : kParamFields)
        if (args.Has(std::string(f.cliOption))) return true;
    return false;
}

std::string ParamsText(const TModuleParams& p) {
    std::string s;
    for (const ParamField& f : kParamFields) {
        const std::string value = FieldText(f, p);
        // A field with an empty label continues the previous line: " / value" goes in just before
        // that line's trailing newline. A first field with an empty label starts its own line with
        // a blank label.
        if (f.textLabel.empty() && !s.empty()) {
            s.insert(s.size() - 1, " / " + value);  // joins the line above
            continue;
        }
        std::string label(f.textLabel);
        // Pads the label to 18 columns so that values line up; resize also cuts a longer label to
        // 18 characters.
        label.resize(18, ' ');
        s += label + value + "\n";
    }
    return s;
}

}  // namespace brenik::cli
