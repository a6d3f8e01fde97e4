// The index of a site: a click on a column's head sorts the table by that
// column (again: the other way round), and a search box shows only the rows
// that hold what is typed. Plain DOM, text only; the table works without it.
(function () {
    'use strict';

    var table = document.querySelector('table.tervanil-index');
    if (!table || !table.tHead || table.tBodies.length === 0)
        return;
    var body = table.tBodies[0];
    var rows = Array.prototype.slice.call(body.rows);
    var order = new Map();
    rows.forEach(function (row, i) { order.set(row, i); });
    var heads = Array.prototype.slice.call(table.tHead.rows[0].cells);
    var sortedBy = -1;
    var descending = false;

    function cellText(row, column) {
        var cell = row.cells[column];
        return cell ? cell.textContent : '';
    }

    function compareRows(column, numeric) {
        return function (a, b) {
            var x = cellText(a, column);
            var y = cellText(b, column);
            var result;
            if (numeric) {
                // Empty cells last either way.
                var nx = x === '' ? Infinity : Number(x);
                var ny = y === '' ? Infinity : Number(y);
                result = nx === ny ? 0 : (nx < ny ? -1 : 1);
            } else if (x === '' || y === '') {
                result = x === y ? 0 : (x === '' ? 1 : -1);
            } else {
                result = x.localeCompare(y, undefined, { numeric: true, sensitivity: 'base' });
            }
            if (descending && x !== '' && y !== '')
                result = -result;
            // Ties keep the index's own order.
            return result !== 0 ? result : order.get(a) - order.get(b);
        };
    }

    function sortBy(column) {
        descending = sortedBy === column ? !descending : false;
        sortedBy = column;
        var numeric = heads[column].getAttribute('data-type') === 'number';
        var sorted = rows.slice().sort(compareRows(column, numeric));
        sorted.forEach(function (row) { body.appendChild(row); });
        heads.forEach(function (head, i) {
            if (i === column)
                head.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
            else
                head.removeAttribute('aria-sort');
        });
    }

    heads.forEach(function (head, column) {
        var button = document.createElement('button');
        button.type = 'button';
        button.className = 'tervanil-sort';
        button.title = 'Sort by this column';
        button.textContent = head.textContent;
        head.textContent = '';
        head.appendChild(button);
        button.addEventListener('click', function () { sortBy(column); });
    });

    var count = document.createElement('span');
    count.className = 'tervanil-shown';
    count.setAttribute('aria-live', 'polite');
    var search = document.createElement('input');
    search.type = 'search';
    search.className = 'tervanil-search';
    search.placeholder = 'Filter';
    search.setAttribute('aria-label', 'Show only the games that contain');
    var bar = document.createElement('p');
    bar.className = 'tervanil-filter';
    bar.appendChild(search);
    bar.appendChild(document.createTextNode(' '));
    bar.appendChild(count);
    table.parentNode.insertBefore(bar, table);

    function filter() {
        var words = search.value.toLowerCase().split(/\s+/).filter(function (w) { return w !== ''; });
        var shown = 0;
        rows.forEach(function (row) {
            var text = row.textContent.toLowerCase();
            var match = words.every(function (w) { return text.indexOf(w) !== -1; });
            row.hidden = !match;
            if (match)
                shown += 1;
        });
        count.textContent = words.length === 0 ? '' : shown + ' of ' + rows.length + ' games';
    }

    search.addEventListener('input', filter);
    var style = document.createElement('style');
    style.textContent = 'button.tervanil-sort{font:inherit;font-weight:bold;border:0;' +
        'background:none;padding:0;cursor:pointer;text-align:left}' +
        'th[aria-sort=ascending] button.tervanil-sort::after{content:" \\25B2"}' +
        'th[aria-sort=descending] button.tervanil-sort::after{content:" \\25BC"}';
    document.head.appendChild(style);
}());
