// The archive files' variable descriptions and value records: the input holds the archive
// version, the record form, a description as the archive files store it, then records of
// item numbers and values, read as the archive readers read them, each value then taken as
// the program shows it (long, float, double, text).
//   byte 0: version 100 + (b % 8); byte 1: bit 0 packed records, the rest the item number
//   width (1 to 16 bits); bytes 2-3: the description's length; the description; records.
#include "fuzz/FuzzSupport.h"

#include "korvo/model/ArchiveRecord.h"
#include "korvo/model/PMaker.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const int version = 100 + data[0] % 8;
    const bool packed = (data[1] & 1) != 0;
    const int itemBits = 1 + (data[1] >> 1) % 16;
    const std::size_t length = std::min<std::size_t>(data[2] | (data[3] << 8), size - 4);
    CPMaker variable;
    {
        korvo::fuzz::ArchiveInput description(data + 4, length);
        try
        {
            variable.SerializeForArchive(description.Archive(), version);
        }
        catch (const CArchiveException&)
        {
            return 0;
        }
    }
    CArchiveRecordReader reader(data + 4 + length, size - 4 - length, itemBits);
    try
    {
        for (int record = 0; record < 256 && !reader.AtEnd(); ++record)
        {
            if (packed)
            {
                (void)reader.ReadPackedItemNumber();
                variable.ReadPackedRawValue(reader);
            }
            else
            {
                (void)reader.ReadItemNumber();
                variable.ReadRawValue(reader);
            }
            (void)variable.DecodeRawValue();
            (void)variable.GetLong();
            (void)variable.GetFloat();
            (void)variable.GetDouble();
            (void)variable.GetValueText();
        }
    }
    catch (const CArchiveException&)
    {
    }
    return 0;
}
