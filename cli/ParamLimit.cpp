/*
 * Measures each text a call parameter would send against LongestWireValue and words the complaint
 * for the first one that is too long. For lists and globals it walks the entries in order, looking
 * at the subscript before its value.
 */
#include "linkor/cli/ParamLimit.h"

#include "linkor/base/Params.h"
#include "linkor/cli/LinkorText.h"

namespace {

QString AsAList() {
    return LinkorText::tr(
        "Send longer text as a list, in pieces of up to %1 characters: "
        "list:[[\"1\",\"first part\"],[\"2\",\"next part\"]].");
}

// AsAList leaves its %1 open, so the limit is filled in twice: once in the first sentence, once in
// the advice.
QString TooLong(const QString& what, qsizetype length) {
    return LinkorText::tr("%1 is %2 characters long; one value on the wire holds at most %3. ")
               .arg(what)
               .arg(length)
               .arg(LongestWireValue) +
           AsAList().arg(LongestWireValue);
}

}  // namespace

QString ParamLengthProblem(int index, const TParamRecord& record) {
    const QString parameter = LinkorText::tr("Parameter %1").arg(index);
    switch (record.PType()) {
        case TParamType::literal:
        case TParamType::reference:
        case TParamType::stream:
            // The limit itself is allowed: 999 passes, 1000 is refused. size() counts UTF-16
            // units, so a character outside the basic plane counts as two.
            if (record.Value().size() > LongestWireValue) {
                return TooLong(parameter, record.Value().size());
            }
            return {};
        case TParamType::list:
        case TParamType::global: {
            const TMult& list = *record.Mult();
            for (qsizetype position = 0; position < list.Size(); ++position) {
                const QString& subscript = list.Subscript(position);
                if (subscript.size() > LongestWireValue) {
                    return TooLong(LinkorText::tr("A subscript of parameter %1").arg(index),
                                   subscript.size());
                }
                const QString& value = list.ValueAt(position);
                if (value.size() > LongestWireValue) {
                    // The subscript passed its own check but can still have 999 characters, so the
                    // message shows only the first 40.
                    return TooLong(LinkorText::tr("The value of subscript \"%1\" of parameter %2")
                                       .arg(subscript.left(40))
                                       .arg(index),
                                   value.size());
                }
            }
            return {};
        }
        // These kinds have no text to measure.
        case TParamType::empty:
        case TParamType::undefined:
            return {};
    }
    return {};
}
