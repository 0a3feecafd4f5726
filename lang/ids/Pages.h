// The language library's ids of the page properties sheet and the page list. Only #define
// lines here, commented as lang/Resource.h says.
#pragma once

// The caption of the page properties sheet.
#define IDS_PAGE_PROPERTIES 30398
// "%s": a removed page of the name comes back (Yes) or gives the new page its identity (No).
#define IDS_ASK_PAGE_BACK 30533
// "%s": a renamed page takes the identity of the removed page of its new name (Yes).
#define IDS_ASK_PAGE_RENAME_BACK 30534

// The general page of the page properties.
#define IDD_PAGE_GENERAL 3019
#define IDC_PAGE_NAME 2136
#define IDC_PAGE_WIDTH 2138
#define IDC_PAGE_HEIGHT 2139
#define IDC_PAGE_NUMBER 2140
#define IDC_PAGE_IS_TEMPLATE 2176
#define IDC_PAGE_FIT_SIZE 3021
#define IDC_PAGE_COLOUR 3022

// The template values page of the page properties.
#define IDD_PAGE_TEMPLATE 3020
#define IDC_PAGE_VALUES 2260
#define IDC_PAGE_VALUE_ADD 2261
#define IDC_PAGE_VALUE_DELETE 2267
#define IDC_PAGE_TEMPLATE_NUMBER 2259
#define IDC_PAGE_OPTION_1 3014
#define IDC_PAGE_OPTION_2 3015
#define IDC_PAGE_OPTION_3 3016
#define IDC_PAGE_OPTION_4 3017
#define IDC_PAGE_OPTION_5 3018

// The page list (the close button is IDCLOSE).
#define IDD_PAGE_LIST 606
#define IDC_PAGE_LIST 2117
#define IDC_PAGE_NEW 2122
#define IDC_PAGE_DELETE 2123
#define IDC_PAGE_COPY 2124
#define IDC_PAGE_PASTE 2125
#define IDC_PAGE_PROPERTIES 2127
