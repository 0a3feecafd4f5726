// The recipe text in the library manager, which has no recipes: the text stands for the kind of
// name the object shows on a page, "Receipt" for the recipe's name and "Variant" for the
// variant's.
#include "korvo/objects/ReceiptText.h"

void CReceiptText::UpdateText()
{
    m_strShown = m_nNameChoice != kVariantName ? "Receipt" : "Variant";
}
