// COperSetLF: the operator table of the numeric package.
#include "engine/numset/OperSetLF.h"

#include "engine/evalcore/OperIf.h"
#include "engine/numset/FcnLibrary.h"
#include "engine/numset/OperLF.h"
#include "engine/numset/OperNoReturn.h"

#include <bit>
#include <cstdint>

// Fills the operator table of the numeric package when the set is constructed and frees the
// operators when it is destroyed. Each entry binds a script name to one or more function objects
// and gives a priority, and Add receives a number beside it. Which COperLF constructor runs
// follows from the types of the functions passed, so their order in an entry settles both the
// arity and the preference. Functions without operands, argument-state functions and the control
// operators use operator classes of their own.
IMPLEMENT_DYNCREATE(COperSetLF, COperSet)

namespace
{
constexpr int kPriority = 30000;
// "*" and "/" bind before the other operators where priorities are asked.
constexpr int kMultiplicative = 20;
} // namespace

COperSetLF::COperSetLF()
{
    // The operators only keep the addresses of the package's function objects, which the
    // package builds after its operator set.
    using namespace numset;

    AddGroup("Conversion");
    // The order decides between the two: the second function is tried only when the first refuses
    // the operand.
    Add(new COperLF("long", fcnLongLL, fcnLongFL, kPriority), 49);
    Add(new COperLF("float", fcnFloatLF, fcnFloatFF, kPriority), 50);

    AddGroup("Arithmetic");
    // The unary pair comes first and the binary pair second, so the sign functions have the
    // indexes 0 and 1 and the two-operand ones 2 and 3. "-" is laid out the same way.
    Add(new COperLF("+", fcnPlusLL, fcnPlusFF, fcnPlusLLL, fcnPlusFFF, kPriority), 2);
    Add(new COperLF("-", fcnMinusLL, fcnMinusFF, fcnMinusLLL, fcnMinusFFF, kPriority), 3);
    // The smaller number binds first: 20 here against the 30000 of "+".
    Add(new COperLF("*", fcnMultiLLL, fcnMultiFFF, kMultiplicative), 4);
    Add(new COperLF("/", fcnDivideLLL, fcnDivideFFF, kMultiplicative), 5);
    // One function and no second choice, so operands that it refuses end in errBadArg.
    Add(new COperLF("%", fcnModuloLLL, kPriority), 6);
    Add(new COperLF("rnd", fcnRndLF, fcnRndFF, kPriority), 75);

    AddGroup("Logical");
    Add(new COperLF("!", fcnLogNegationLL, fcnLogNegationFL, kPriority), 7);
    Add(new COperLF("&&", fcnLogicalAndLLL, fcnLogicalAndFFL, kPriority), 8);
    Add(new COperLF("||", fcnLogicalOrLLL, fcnLogicalOrFFL, kPriority), 9);

    AddGroup("Bitwise");
    // One name for two arities: the first function serves a single operand, the second a pair.
    Add(new COperLF("shiftl", fcnShiftLeftLL, fcnShiftLeftLLL, kPriority), 10);
    Add(new COperLF("shiftr", fcnShiftRightLL, fcnShiftRightLLL, kPriority), 11);
    Add(new COperLF("rotl", fcnRotLeftLL, fcnRotLeftLLL, kPriority), 73);
    Add(new COperLF("rotr", fcnRotRightLL, fcnRotRightLLL, kPriority), 74);
    // Shares the two-operand function and the number 10 with "shiftl", but has no unary function,
    // so a single operand ends in errNotUnary.
    Add(new COperLF("<<", fcnShiftLeftLLL, kPriority), 10);
    Add(new COperLF(">>", fcnShiftRightLLL, kPriority), 11);
    Add(new COperLF("~", fcnBitComplementLL, kPriority), 76);
    Add(new COperLF("&", fcnBitwiseAndLLL, kPriority), 12);
    Add(new COperLF("^", fcnBitwiseXorLLL, kPriority), 13);
    Add(new COperLF("|", fcnBitwiseOrLLL, kPriority), 14);

    AddGroup("Relational");
    // One refusal is enough to move on: if the first function turns down either operand, the whole
    // pair goes to the second.
    Add(new COperLF("==", fcnIsEqualLLL, fcnIsEqualFFL, kPriority), 15);
    Add(new COperLF("!=", fcnIsDifferentLLL, fcnIsDifferentFFL, kPriority), 16);
    Add(new COperLF("<", fcnIsLessLLL, fcnIsLessFFL, kPriority), 17);
    Add(new COperLF("<=", fcnIsLessEqualLLL, fcnIsLessEqualFFL, kPriority), 18);
    Add(new COperLF(">", fcnIsGreaterLLL, fcnIsGreaterFFL, kPriority), 19);
    Add(new COperLF(">=", fcnIsGreaterEqualLLL, fcnIsGreaterEqualFFL, kPriority), 20);
    Add(new COperLF("min", fcnMinLLL, fcnMinFFF, kPriority), 21);
    Add(new COperLF("max", fcnMaxLLL, fcnMaxFFF, kPriority), 22);

    AddGroup("Gomiometric");
    // Each name in this group and the next has a twin ending in "rad" with a function and a number
    // of its own, such as 23 for "sin" and 24 for "sinrad".
    Add(new COperLF("sin", fcnSinusFF, kPriority), 23);
    Add(new COperLF("sinrad", fcnSinRadFF, kPriority), 24);
    Add(new COperLF("cos", fcnCosinusFF, kPriority), 25);
    Add(new COperLF("cosrad", fcnCosRadFF, kPriority), 26);
    Add(new COperLF("tg", fcnTangensFF, kPriority), 27);
    Add(new COperLF("tgrad", fcnTgRadFF, kPriority), 28);
    Add(new COperLF("cotg", fcnCotangensFF, kPriority), 29);
    Add(new COperLF("cotgrad", fcnCotgRadFF, kPriority), 30);

    AddGroup("Cyclometric");
    Add(new COperLF("arcsin", fcnArcSinusFF, kPriority), 31);
    Add(new COperLF("arcsinrad", fcnArcSinRadFF, kPriority), 32);
    Add(new COperLF("arccos", fcnArcCosinusFF, kPriority), 33);
    Add(new COperLF("arccosrad", fcnArcCosRadFF, kPriority), 34);
    Add(new COperLF("arctg", fcnArcTangensFF, kPriority), 35);
    Add(new COperLF("arctgrad", fcnArcTgRadFF, kPriority), 36);
    Add(new COperLF("arccotg", fcnArcCotangensFF, kPriority), 37);
    Add(new COperLF("arccotgrad", fcnArcCotgRadFF, kPriority), 38);

    AddGroup("ExpLog");
    Add(new COperLF("exp", fcnExpE_FF, kPriority), 39);
    Add(new COperLF("exp10", fcnExp10_FF, kPriority), 40);
    Add(new COperLF("ln", fcnLogE_FF, kPriority), 41);
    // The same function and number as "log10" in the next entry, so the two names are
    // interchangeable; the natural logarithm is "ln".
    Add(new COperLF("log", fcnLog10_FF, kPriority), 42);
    Add(new COperLF("log10", fcnLog10_FF, kPriority), 42);
    Add(new COperLF("logbase", fcnLogBaseFFF, kPriority), 43);
    Add(new COperLF("pow", fcnFloatPowerFFF, kPriority), 44);
    Add(new COperLF("sqrt", fcnFloatSqrtFF, kPriority), 45);
    Add(new COperLF("root3", fcnFloatRoot3FF, kPriority), 46);
    Add(new COperLF("pow2", fcnFloatPow2FF, kPriority), 47);
    Add(new COperLF("pow3", fcnFloatPow3FF, kPriority), 48);

    AddGroup("Constants");
    // This entry and the next refer to function objects that the package holds, while the
    // constants after them carry their function inside the operator.
    Add(new COperLF_0("pi", numset::ConstPi_F, kPriority), 51);
    Add(new COperLF_0("eul", numset::ConstE_F, kPriority), 52);
    // The bit pattern gives the largest finite float exactly: exponent field 254 with all 23
    // fraction bits set, about 3.4028235e38.
    Add(new COperLF_ConstFloat("FLT_MAX", std::bit_cast<float>(0x7F7FFFFFu), kPriority), 0);
    // Exponent field 1 with a zero fraction is 2 to the power -126, about 1.1754944e-38. This is
    // the smallest normal positive float, not the most negative one.
    Add(new COperLF_ConstFloat("FLT_MIN", std::bit_cast<float>(0x00800000u), kPriority), 0);
    Add(new COperLF_ConstLong("INT16_MAX", 32767, kPriority), 0);
    Add(new COperLF_ConstLong("INT16_MIN", -32768, kPriority), 0);
    Add(new COperLF_ConstLong("LONG_MAX", 2147483647, kPriority), 0);
    // A written -2147483648 would be a minus applied to 2147483648, which does not fit a 32-bit
    // int; the macro avoids that.
    Add(new COperLF_ConstLong("LONG_MIN", INT32_MIN, kPriority), 0);
    Add(new COperLF_ConstLong("CHAR_MAX", 127, kPriority), 0);
    Add(new COperLF_ConstLong("CHAR_MIN", -128, kPriority), 0);
    Add(new COperLF_ConstLong("BYTE_MAX", 255, kPriority), 0);
    Add(new COperLF_ConstLong("WORD_MAX", 65535, kPriority), 0);
    // A 4-byte signed LONG cannot hold 4294967295, so the same 32 set bits are given as -1. A
    // script that compares this constant as a long sees a number below 0.
    Add(new COperLF_ConstLong("DWORD_MAX", -1, kPriority), 0);

    AddGroup("Time");
    // Needs no operand, so it is a COperLF_0; a COperLF answers FALSE to Is0ary.
    Add(new COperLF_0("gettime", numset::GetTimeL, kPriority), 53);
    Add(new COperLF_0("gettickcount", numset::GetTickCountL, kPriority), 54);
    Add(new COperLF("second", fcnLongSecLL, kPriority), 55);
    Add(new COperLF("minute", fcnLongMinLL, kPriority), 56);
    Add(new COperLF("hour", fcnLongHourLL, kPriority), 57);
    Add(new COperLF("mday", fcnLongMDayLL, kPriority), 58);
    Add(new COperLF("month", fcnLongMonLL, kPriority), 59);
    Add(new COperLF("year", fcnLongYearLL, kPriority), 60);
    Add(new COperLF("wday", fcnLongWDayLL, kPriority), 61);
    Add(new COperLF("wdaycz", fcnLongWDayCZLL, kPriority), 62);
    Add(new COperLF("yday", fcnLongYDayLL, kPriority), 63);

    AddGroup("Special");
    // The four control operators are made without arguments, so their names and priorities come
    // from their own classes and not from this table.
    Add(new COperIf, 64);
    Add(new COperIfValid, 65);
    Add(new COperIfSetInv, 66);
    Add(new COperFor, 67);
    // This entry and the next four work on the state of their arguments and leave no result, so
    // their classes answer FALSE to Returns; "isvalid" at the end does give one.
    Add(new COper1_NoReturn("invalidate", numset::SetInvalid, kPriority), 68);
    Add(new COperN_NoReturn("invalidaten", numset::SetInvalidN, kPriority), 69);
    Add(new COper1_NoReturn("clear", numset::Clear, kPriority), 70);
    Add(new COperN_NoReturn("clearn", numset::ClearN, kPriority), 71);
    Add(new COperN_NoReturn("setn", numset::SetN, kPriority), 71);
    Add(new COper1_Return("isvalid", numset::IsValid, kPriority), 72);
}

// The deletion has to happen in this destructor: once its body has ended, virtual calls no longer
// reach this class's DeleteMembers.
COperSetLF::~COperSetLF()
{
    // The set owns its operators (DeleteMembers answers 1 here).
    DeleteAll();
}

const char* COperSetLF::GetName()
{
    return "OperSetLF";
}

int COperSetLF::DeleteMembers()
{
    return 1;
}
