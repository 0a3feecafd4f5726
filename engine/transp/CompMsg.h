// The compile messages of the script compiler: one shared message object per code, each an
// error of category "C". Lists keep pointers to them and never delete them. Some are defined
// but never recorded by this compiler (marked below); 64 and 81 carry the same text and are
// separate messages, and 126 serves two texts.
#pragma once

#include "engine/evalcore/MsgBase.h"

class CCompMsg
{
public:
    static CMsgErrComp errUnknownName;
    static CMsgErrComp errInadmExpr;
    static CMsgErrComp errInadmBegin;
    static CMsgErrComp errUnexpEnd;
    static CMsgErrComp errUnexpRPar;
    static CMsgErrComp errMissRPar;
    static CMsgErrComp errBinMissLeft; // not recorded
    static CMsgErrComp errBinMissRight;
    static CMsgErrComp errTwoPar; // not recorded
    static CMsgErrComp errTwoArgs;
    static CMsgErrComp errArgBehindRPar; // not recorded
    static CMsgErrComp errLParBehindArg; // not recorded
    static CMsgErrComp errNotUnary;      // not recorded
    static CMsgErrComp errNotBinary;
    static CMsgErrComp errNonValidParam; // not recorded
    static CMsgErrComp errDivZero;       // not recorded
    static CMsgErrComp errDivZero2;      // not recorded
    static CMsgErrComp errTgDivZero;     // not recorded
    static CMsgErrComp errIndexNoArray;  // not recorded
    static CMsgErrComp errIndexType;     // not recorded
    static CMsgErrComp errNoMember;      // not recorded
    static CMsgErrComp errTypeMismatch;  // not recorded
    static CMsgErrComp errMissRBracket;
    static CMsgErrComp errMissLBracket; // not recorded
    static CMsgErrComp errMissAssignOper;
    static CMsgErrComp errMissSemicol;
    static CMsgErrComp errMissVariable;
    static CMsgErrComp errIfMissCond;   // not recorded
    static CMsgErrComp errIfMissStat;   // not recorded
    static CMsgErrComp errElseMissStat; // not recorded
    static CMsgErrComp errMissRBrace;
    static CMsgErrComp errEmptyStat;  // not recorded
    static CMsgErrComp errExpUnder;   // not recorded
    static CMsgErrComp errExpOver;    // not recorded
    static CMsgErrComp errExp10Under; // not recorded
    static CMsgErrComp errExp10Over;  // not recorded
    static CMsgErrComp errLnArg;      // not recorded
    static CMsgErrComp errLnUnder;    // not recorded
    static CMsgErrComp errLnOver;     // not recorded
    static CMsgErrComp errLog10Arg;   // not recorded
    static CMsgErrComp errLog10Under; // not recorded
    static CMsgErrComp errLog10Over;  // not recorded
    static CMsgErrComp errPowUnder;   // not recorded
    static CMsgErrComp errPowOver;    // not recorded
    static CMsgErrComp errSyntax;
    static CMsgErrComp errMissLPar;
    static CMsgErrComp errExpInvCommas;    // not recorded
    static CMsgErrComp errExpComma;        // not recorded
    static CMsgErrComp errMissArg;         // not recorded
    static CMsgErrComp errFileName;        // not recorded
    static CMsgErrComp errWhatToSave;      // not recorded
    static CMsgErrComp errMissSecondIndex; // not recorded
    static CMsgErrComp errNonCorrBrackets; // not recorded
    static CMsgErrComp errUnexpSemicol;
    static CMsgErrComp errIndexRange;      // not recorded
    static CMsgErrComp errNonCorrDims;     // not recorded
    static CMsgErrComp errDoublePoint;     // not recorded
    static CMsgErrComp errStringExpected;  // not recorded
    static CMsgErrComp errUnexpEndProgram; // not recorded
    static CMsgErrComp errInadmExpression; // not recorded
    static CMsgErrComp errMissAssignOp;    // not recorded
    static CMsgErrComp errMissArgToAssign;
    static CMsgErrComp errMissSource;
    static CMsgErrComp errUnknownError; // not recorded
    static CMsgErrComp errInadmArgCount;
    static CMsgErrComp errBinBadLeft;
    static CMsgErrComp errBinBadRight;
    static CMsgErrComp errUnexpComma;
    static CMsgErrComp errConstRange;
    static CMsgErrComp errTempArgSet;
    static CMsgErrComp errInadmAssign;
    static CMsgErrComp errUnexpElement;
    static CMsgErrComp errUnexpRBrace;
    static CMsgErrComp errInadmStatement; // not recorded
    static CMsgErrComp errExpArg;
    static CMsgErrComp errMissExpr;
    static CMsgErrComp errUnexpArg;
    static CMsgErrComp errUnexpOper;
    static CMsgErrComp errIncompAssign;
    static CMsgErrComp errUnexpAssign;
    static CMsgErrComp errUnexpIndex;
    static CMsgErrComp errUnexpRBracket;
};
