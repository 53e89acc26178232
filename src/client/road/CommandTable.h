#pragma once
// The engine runs a command of an object by writing one of its published
// properties whose name begins with "_" ("Client._GetIniFile"). A class lists
// its commands in one table, a row each: the published name, what the value
// written is to the command, and the member that runs it. The table becomes
// the rows of the class's published properties.
#include "framework/Rtti.h"

#include <string>
#include <vector>

namespace client {

enum class CommandArgument {
    Text, // the value written is the command's argument; published as a text
    None, // any value runs the command, which takes none; published as a Boolean
};

template <class C>
struct TCommand {
    const char* name;
    CommandArgument argument;
    // Gets the text written, or an empty text for a command of no argument.
    void (C::*run)(const std::string&);
};

// The published rows of a command table, in its order.
template <class C>
fw::TRows<C> CommandRows(const std::vector<TCommand<C>>& table)
{
    std::vector<fw::TPropInfo> rows;
    rows.reserve(table.size());
    for (const TCommand<C>& command : table) {
        fw::TPropInfo p;
        p.name = command.name;
        p.action = true;
        const auto run = command.run;
        if (command.argument == CommandArgument::Text) {
            p.kind = fw::TypeKind::String;
            p.get = [](fw::TObject&) -> fw::PropValue { return std::string(); };
            p.set = [run](fw::TObject& o, const fw::PropValue& v) {
                (static_cast<C&>(o).*run)(std::get<std::string>(v));
            };
        } else {
            p.kind = fw::TypeKind::Boolean;
            p.get = [](fw::TObject&) -> fw::PropValue { return int64_t {0}; };
            p.set = [run](fw::TObject& o, const fw::PropValue&) { (static_cast<C&>(o).*run)(std::string()); };
        }
        rows.push_back(std::move(p));
    }
    return fw::TRows<C>(std::move(rows));
}

} // namespace client
