// The mark a window probe paints for its test to read from a screenshot:
// one element above the whole page, made at its first use, placed by the
// CSS `place` and painted `colour`. Put before the probe's own script by
// the test that adds it.
const qsProbeMark = (place, colour) => {
  let mark = document.getElementById('qs-probe');
  if (!mark) {
    mark = document.createElement('div');
    mark.id = 'qs-probe';
    mark.style.cssText = `position:fixed;${place};z-index:2147483647`;
    document.documentElement.appendChild(mark);
  }
  mark.style.background = colour;
};
