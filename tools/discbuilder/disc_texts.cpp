/*
 * Builds the library's text files as byte strings held in memory. helpPages composes the HTML
 * bodies and hands each to page, which wraps it in the common head and style and converts the
 * finished document to code page 1256 in one go. Text therefore stays UTF-8 until that single
 * conversion, and bytes that come out of page must not be joined with UTF-8 text or converted
 * again. The other functions return short fixed contents. They share no state and can be called in
 * any order.
 */
#include "tools/discbuilder/disc_texts.h"

#include "reader/helpers/cp1256.h"
#include "tools/discbuilder/sample_text.h"

namespace tavorin::disc {
namespace {

// Every page: code page 1256 declared for the engine, right to left, one quiet style.
std::string page(const std::string& titleUtf8, const std::string& bodyUtf8) {
    // Title and body go into the markup as they are, so a caller must escape outside text first.
    // The charset named in the head has to agree with the conversion at the end of this function:
    // if one changes without the other, the engine decodes the Persian letters wrongly. The TOP
    // anchor stands before the body, so a link to #TOP reaches the start of the page.
    std::string html =
        "<html dir=\"rtl\">\r\n<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1256\">\r\n"
        "<title>" +
        titleUtf8 +
        "</title>\r\n<style>\r\n"
        "body{background:#F3EAD4;color:#2A2520;font-family:Vazirmatn,Tahoma;font-size:15px;"
        "line-height:1.8;margin:24px 36px;direction:rtl;text-align:justify}\r\n"
        "h1{color:#1B3557;font-size:24px;border-bottom:1px solid #B8985A;padding-bottom:6px}\r\n"
        "h2{color:#1F4E40;font-size:18px;margin-top:22px}\r\n"
        "a{color:#1B3557}\r\n"
        "li{margin:4px 0}\r\n"
        ".small{color:#5E5548;font-size:13px}\r\n"
        "</style>\r\n</head>\r\n<body>\r\n<a name=\"TOP\"></a>\r\n" +
        bodyUtf8 + "\r\n</body></html>\r\n";
    // The tags and the style are plain ASCII, which has the same bytes in UTF-8 and code page
    // 1256, so the conversion changes only the Persian text.
    return cp1256::fromUtf8(html);
}

} // namespace

// Returns four pages in a fixed order, of which only aboutSoftware.htm depends on credits. The
// file names carry the help/ folder, while the links between the pages use bare names, because the
// pages lie side by side. When a page is renamed, the links in the other bodies must change with
// it, letter case included.
std::vector<HelpPage> helpPages(const std::vector<std::string>& credits) {
    std::vector<HelpPage> pages;
    pages.push_back(
        {"help/index.htm",
         page("راهنما",
              "<h1>راهنمای کتابخانه</h1>\r\n"
              "<p>به کتابخانه ورتاسین خوش آمدید. این راهنما کار با برنامه را گام "
              "به گام شرح می‌دهد.</p>\r\n"
              "<ul>\r\n"
              "<li><a href=\"help1.htm\">کار با کتابخانه: فهرست کتاب‌ها، "
              "خواندن، جستجو و یادداشت</a></li>\r\n"
              "<li><a href=\"aboutSoftware.htm\">درباره نرم‌افزار و منابع "
              "متون</a></li>\r\n"
              "<li><a href=\"AboutUs.htm\">درباره ما</a></li>\r\n"
              "</ul>\r\n")});
    pages.push_back(
        {"help/help1.htm",
         page(
             "کار با کتابخانه",
             "<h1>کار با کتابخانه</h1>\r\n"
             "<h2>صفحه اصلی</h2>\r\n"
             "<p>در صفحه اصلی سه فهرست می‌بینید: همه کتاب‌ها، "
             "کتاب‌های "
             "فارسی "
             "و "
             "کتاب‌های "
             "عربی. با "
             "کلیک بر نام هر کتاب، کتابخانه با همان کتاب باز "
             "می‌شود. "
             "دکمه "
             "«ادامه "
             "مطالعه» "
             "شما "
             "را "
             "به آخرین فصلی می‌برد که خوانده‌اید.</p>\r\n"
             "<h2>فهرست کتاب‌ها</h2>\r\n"
             "<p>در سمت راست کتابخانه درخت کتاب‌ها و فصل‌ها دیده "
             "می‌شود. "
             "با "
             "انتخاب "
             "گروه "
             "(همه، "
             "فارسی یا عربی) فهرست محدود می‌شود. با کلیک بر یک "
             "کتاب "
             "مشخصات "
             "و "
             "فصل‌های "
             "آن "
             "و "
             "با "
             "کلیک بر یک فصل متن آن نمایش داده می‌شود.</p>\r\n"
             "<h2>جستجو</h2>\r\n"
             "<p>جستجو در عنوان فصل‌ها از همان صفحه کتابخانه انجام "
             "می‌شود. "
             "برای "
             "جستجو "
             "در "
             "متن همه "
             "کتاب‌ها دکمه «جستجو در متن کتابها» را بزنید، عبارت "
             "را "
             "بنویسید "
             "و "
             "جستجو "
             "را "
             "آغاز "
             "کنید. "
             "کلید Esc جستجوی طولانی را متوقف می‌کند.</p>\r\n"
             "<h2>بزرگ‌نمایی و یافتن در صفحه</h2>\r\n"
             "<p>با دکمه‌های بزرگ‌نمایی اندازه متن را تغییر دهید؛ "
             "نمایش "
             "صفحه "
             "در "
             "پنجره "
             "بزرگ "
             "نیز "
             "ممکن است.</p>\r\n"
             "<h2>یادداشت و چاپ</h2>\r\n"
             "<p>دکمه «انتقال به یادداشت» متن انتخاب‌شده (یا همه "
             "صفحه) "
             "را "
             "به "
             "یادداشت "
             "می‌افزاید. در "
             "پنجره یادداشت می‌توانید متن را ویرایش، ذخیره یا "
             "چاپ "
             "کنید.</p>\r\n"
             "<h2>تنظیمات</h2>\r\n"
             "<p>قلم و رنگ متن، قلم پاورقی و قلم فهرست‌ها را در "
             "پنجره "
             "تنظیمات "
             "برگزینید.</p>\r\n"
             "<p><a href=\"index.htm\">بازگشت به راهنما</a></p>\r\n")});

    // One list item is made per credit, in the order given and with duplicates kept: "A" and "B"
    // become "<li>A</li>" and "<li>B</li>", each followed by a line break. The credits come from
    // the caller, and page does not escape its body, so it has to happen here.
    std::string sources;
    for (const std::string& c : credits)
        sources += "<li>" + escapeHtml(c, true) + "</li>\r\n";
    // Without credits the list under the sources heading would be empty, so a general line for
    // sample texts takes its place. The test looks at the built markup: a single empty credit
    // still yields an item and keeps this line out.
    if (sources.empty()) sources = "<li>متون نمونه کتابخانه</li>\r\n";
    // The items are joined into the body before page runs, so they are converted together with the
    // text around them.
    pages.push_back(
        {"help/aboutSoftware.htm",
         page("درباره نرم‌افزار",
              "<h1>درباره نرم‌افزار</h1>\r\n"
              "<p>کتابخانه ورتاسین کتابخانه‌ای دیجیتال از متون "
              "دینی "
              "به "
              "زبان‌های "
              "فارسی "
              "و "
              "عربی "
              "است: "
              "درخت کتاب‌ها و فصل‌ها، نمایش راست به چپ متن، جستجو "
              "در "
              "عنوان‌ها "
              "و "
              "در "
              "متن "
              "همه "
              "کتاب‌ها، "
              "یادداشت‌برداری و چاپ.</p>\r\n"
              "<h2>منابع متون</h2>\r\n<ul>\r\n" +
                  sources +
                  "</ul>\r\n"
                  "<h2>اجزای آزاد</h2>\r\n<ul>\r\n"
                  "<li>قلم وزیرمتن (Vazirmatn)، با پروانه SIL Open Font License</li>\r\n"
                  "<li>قلم‌های امیری و امیری قرآن (Amiri، Amiri Quran)، با پروانه SIL Open Font License</li>\r\n"
                  "<li>قلم‌های نازلی، تیتر و هما از FarsiWeb، با پروانه "
                  "GPL</li>\r\n"
                  "<li>پخش‌کننده Ruffle، با پروانه‌های MIT و Apache 2.0</li>\r\n"
                  "</ul>\r\n"
                  "<p class=\"small\">نشر Kelvarin Publisher</p>\r\n")});
    pages.push_back(
        {"help/AboutUs.htm",
         page("درباره ما",
              "<h1>درباره ما</h1>\r\n"
              "<p>این کتابخانه را Velmorad Organization فراهم آورده و Kelvarin Publisher منتشر کرده "
              "است. هدف ما آن است که متون دینی فارسی و عربی، خوانا و "
              "آسان‌یاب، "
              "در "
              "دسترس "
              "همگان "
              "باشد.</p>\r\n"
              "<p>طراحی و برنامه‌نویسی: Orvandel</p>\r\n"
              "<p class=\"small\">پیشنهادها و نظرهای خود را با ما در میان بگذارید.</p>\r\n")});
    return pages;
}

// The last word is spelled with the Arabic yeh, which code page 1256 contains. The Persian yeh
// used in the help pages has no byte of its own there.
std::string titleText() {
    return cp1256::fromUtf8("کتابخانه ورتاسين");
}

// Digits alone, without a line break; being ASCII they need no conversion.
std::string timerText() {
    return "3000";
}

// One key=value pair per line, with CRLF line ends and a leading comment line that starts with a
// semicolon. The two .field entries name the table fields that supply the title and the text, so
// they must stay in step with the table the report runs over. The contents are all ASCII at
// present; the conversion matters once Persian text is added.
std::string notepadReport() {
    return cp1256::fromUtf8(
        "; Tavorin report definition: the notes, title and text, over a one-record table\r\n"
        "format=tavorin-report 1\r\n"
        "name=NOTEPAD2\r\n"
        "page.size=A4\r\n"
        "page.orientation=portrait\r\n"
        "page.margins.mm=20,20,20,20\r\n"
        "direction=rtl\r\n"
        "title.field=tetr_pr\r\n"
        "title.font=Vazirmatn,16,B\r\n"
        "title.align=center\r\n"
        "title.rule=1\r\n"
        "text.field=matn_pr\r\n"
        "text.font=Vazirmatn,12,N\r\n"
        "text.align=justify\r\n"
        "footer.pagenumber=center\r\n"
        "footer.font=Vazirmatn,9,N\r\n");
}

} // namespace tavorin::disc
