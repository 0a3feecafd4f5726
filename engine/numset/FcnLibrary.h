// The numeric function library: the computations of the package, their registered
// identifiers ("NUMSET.DLL\PlusLLL", part of every stored script) and the package-wide
// function objects that the operator table binds. The objects have fixed addresses from the
// moment the library is loaded, so the operator set can refer to them before the start-up
// builds them.
#pragma once

#include "engine/numset/FcnLongFloat.h"
#include "engine/numset/FcnNoReturn.h"
#include "engine/numset/PackageObject.h"

#include <vector>

class CDLL;
class COperSetLF;

namespace numset
{
extern CPackageObject<CFcn1_LL> fcnLongLL;
extern CPackageObject<CFcn1_LL> fcnPlusLL;
extern CPackageObject<CFcn1_FL> fcnLongFL;
extern CPackageObject<CFcn1_LF> fcnFloatLF;
extern CPackageObject<CFcn1_FF> fcnFloatFF;
extern CPackageObject<CFcn1_FF> fcnPlusFF;
extern CPackageObject<CFcn1_LL> fcnMinusLL;
extern CPackageObject<CFcn1_FF> fcnMinusFF;
extern CPackageObject<CFcn1_LF> fcnRndLF;
extern CPackageObject<CFcn1_FF> fcnRndFF;
extern CPackageObject<CFcn2_LLL> fcnPlusLLL;
extern CPackageObject<CFcn2_FFF> fcnPlusFFF;
extern CPackageObject<CFcn2_LLL> fcnMinusLLL;
extern CPackageObject<CFcn2_FFF> fcnMinusFFF;
extern CPackageObject<CFcn2_LLL> fcnMultiLLL;
extern CPackageObject<CFcn2_FFF> fcnMultiFFF;
extern CPackageObject<CFcn2_LLLnonValueY> fcnDivideLLL;
extern CPackageObject<CFcn2_FFFnonValueY> fcnDivideFFF;
extern CPackageObject<CFcn2_LLLnonValueY> fcnModuloLLL;
extern CPackageObject<CFcn1_LL> fcnLogNegationLL;
extern CPackageObject<CFcn1_FL> fcnLogNegationFL;
extern CPackageObject<CFcn1_LL> fcnShiftLeftLL;
extern CPackageObject<CFcn1_LL> fcnShiftRightLL;
extern CPackageObject<CFcn1_LL> fcnRotLeftLL;
extern CPackageObject<CFcn1_LL> fcnRotRightLL;
extern CPackageObject<CFcn2_LLL> fcnShiftLeftLLL;
extern CPackageObject<CFcn2_LLL> fcnRotLeftLLL;
extern CPackageObject<CFcn2_LLL> fcnRotRightLLL;
extern CPackageObject<CFcn2_LLL> fcnShiftRightLLL;
extern CPackageObject<CFcn1_LL> fcnBitComplementLL;
extern CPackageObject<CFcn2_LLL> fcnBitwiseAndLLL;
extern CPackageObject<CFcn2_LLL> fcnBitwiseXorLLL;
extern CPackageObject<CFcn2_LLL> fcnBitwiseOrLLL;
extern CPackageObject<CFcn2_LLL> fcnLogicalAndLLL;
extern CPackageObject<CFcn2_FFL> fcnLogicalAndFFL;
extern CPackageObject<CFcn2_LLL> fcnLogicalOrLLL;
extern CPackageObject<CFcn2_FFL> fcnLogicalOrFFL;
extern CPackageObject<CFcn2_LLL> fcnIsEqualLLL;
extern CPackageObject<CFcn2_FFL> fcnIsEqualFFL;
extern CPackageObject<CFcn2_LLL> fcnIsLessLLL;
extern CPackageObject<CFcn2_FFL> fcnIsLessFFL;
extern CPackageObject<CFcn2_LLL> fcnIsLessEqualLLL;
extern CPackageObject<CFcn2_FFL> fcnIsLessEqualFFL;
extern CPackageObject<CFcn2_LLL> fcnIsGreaterLLL;
extern CPackageObject<CFcn2_FFL> fcnIsGreaterFFL;
extern CPackageObject<CFcn2_LLL> fcnIsGreaterEqualLLL;
extern CPackageObject<CFcn2_FFL> fcnIsGreaterEqualFFL;
extern CPackageObject<CFcn2_LLL> fcnIsDifferentLLL;
extern CPackageObject<CFcn2_FFL> fcnIsDifferentFFL;
extern CPackageObject<CFcn2_FFF> fcnMinFFF;
extern CPackageObject<CFcn2_LLL> fcnMinLLL;
extern CPackageObject<CFcn2_FFF> fcnMaxFFF;
extern CPackageObject<CFcn2_LLL> fcnMaxLLL;
extern CPackageObject<CFcn1_FF> fcnSinRadFF;
extern CPackageObject<CFcn1_FF> fcnSinusFF;
extern CPackageObject<CFcn1_FF> fcnCosRadFF;
extern CPackageObject<CFcn1_FF> fcnCosinusFF;
extern CPackageObject<CFcn1_FF> fcnTgRadFF;
extern CPackageObject<CFcn1_FF> fcnTangensFF;
extern CPackageObject<CFcn1_FF> fcnCotgRadFF;
extern CPackageObject<CFcn1_FF> fcnCotangensFF;
extern CPackageObject<CFcn1_FF> fcnArcSinRadFF;
extern CPackageObject<CFcn1_FF> fcnArcSinusFF;
extern CPackageObject<CFcn1_FF> fcnArcCosRadFF;
extern CPackageObject<CFcn1_FF> fcnArcCosinusFF;
extern CPackageObject<CFcn1_FF> fcnArcTgRadFF;
extern CPackageObject<CFcn1_FF> fcnArcTangensFF;
extern CPackageObject<CFcn1_FF> fcnArcCotgRadFF;
extern CPackageObject<CFcn1_FF> fcnArcCotangensFF;
extern CPackageObject<CFcn1_FF> fcnExpE_FF;
extern CPackageObject<CFcn1_FF> fcnExp10_FF;
extern CPackageObject<CFcn1_FF> fcnLogE_FF;
extern CPackageObject<CFcn1_FF> fcnLog10_FF;
extern CPackageObject<CFcn2_FFF> fcnLogBaseFFF;
extern CPackageObject<CFcn2_FFF> fcnFloatPowerFFF;
extern CPackageObject<CFcn1_FF> fcnFloatSqrtFF;
extern CPackageObject<CFcn1_FF> fcnFloatRoot3FF;
extern CPackageObject<CFcn1_FF> fcnFloatPow2FF;
extern CPackageObject<CFcn1_FF> fcnFloatPow3FF;
extern CPackageObject<CFcn1_LL> fcnLongSecLL;
extern CPackageObject<CFcn1_LL> fcnLongMinLL;
extern CPackageObject<CFcn1_LL> fcnLongHourLL;
extern CPackageObject<CFcn1_LL> fcnLongMDayLL;
extern CPackageObject<CFcn1_LL> fcnLongMonLL;
extern CPackageObject<CFcn1_LL> fcnLongYearLL;
extern CPackageObject<CFcn1_LL> fcnLongWDayLL;
extern CPackageObject<CFcn1_LL> fcnLongWDayCZLL;
extern CPackageObject<CFcn1_LL> fcnLongYDayLL;
extern CPackageObject<CFcn1_NoReturn> SetInvalid;
extern CPackageObject<CFcn1_NoReturn> SetInvalid1;
extern CPackageObject<CFcn1_NoReturn> Clear;
extern CPackageObject<CFcn1_NoReturn> Clear1;
extern CPackageObject<CFcn1_Return> IsValid;
extern CPackageObject<CFcn0_F> ConstPi_F;
extern CPackageObject<CFcn0_F> ConstE_F;
extern CPackageObject<CFcn0_L_GetTime> GetTimeL;
extern CPackageObject<CFcn0_L_GetTickCount> GetTickCountL;
extern CPackageObject<CFcnN_NoReturn> SetInvalidN;
extern CPackageObject<CFcnN_NoReturn> ClearN;
extern CPackageObject<CFcnN_AssignNoReturn> SetN;
} // namespace numset

// The registration routine of the package identity: the 91 computations with their
// identifiers, in eight arrays.
void RegisterNumsetFcns(CDLL& dll);
// Builds the function objects (the identity must exist: each looks up its identifier) and
// the index of the package's functions by name, which takes in the constant functions of
// the package's operator set.
void BuildNumsetFcns(COperSetLF& operSet);
void DestroyNumsetFcns();
// The package's own function object of this name whose run-time class is exactly this one,
// or none.
CFcnBase* FindNumsetFcn(const char* name, const CRuntimeClass* runtimeClass);
// Every function object of the package's index, in no particular order.
std::vector<CFcnBase*> GetNumsetFcns();
