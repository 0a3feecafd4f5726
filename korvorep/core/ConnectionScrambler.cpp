// Scrambling the connection texts with a generator of the runtime's sequence of their own.
#include "korvorep/core/ConnectionScrambler.h"

#include "platform/base/Clock.h"
#include "platform/base/MsvcRand.h"

void ScrambleConnectionTexts(WORD seed, CString& dataSource, CString& user, CString& password)
{
    MsvcRand generator(seed);
    for (CString* text : {&dataSource, &user, &password})
    {
        std::string bytes = text->Str();
        for (char& byte : bytes)
            byte = static_cast<char>(static_cast<unsigned char>(byte) ^ (generator.Next() / 128));
        *text = CString(bytes.data(), static_cast<int>(bytes.size()));
    }
}

WORD MakeScrambleSeed()
{
    return static_cast<WORD>(::GetTickCount() % 60376);
}
